/*
 * Converts the header between its fields and its little-endian bytes, the same on every machine;
 * the caller must supply 24 bytes and judge the values.
 */
#include "sound/MEmbeddedRecord.h"

#include "sound/MLittleEndian.h"

MEmbeddedRecordHeader MEmbeddedRecordHeader::decode (const std::uint8_t* bytes) noexcept
{
    MEmbeddedRecordHeader header;
    header.format = (std::int32_t) qsp::loadLE32 (bytes);
    header.sampleRate = (std::int32_t) qsp::loadLE32 (bytes + 4);
    header.channelCount = (std::int32_t) qsp::loadLE32 (bytes + 8);
    header.frameCount = (std::int64_t) qsp::loadLE64 (bytes + 16);
    return header;
}

void MEmbeddedRecordHeader::encode (std::uint8_t* bytes) const noexcept
{
    qsp::storeLE32 (bytes, (std::uint32_t) format);
    qsp::storeLE32 (bytes + 4, (std::uint32_t) sampleRate);
    qsp::storeLE32 (bytes + 8, (std::uint32_t) channelCount);
    // The reserved bytes are written as zero and ignored by decode.
    qsp::storeLE32 (bytes + 12, 0);
    qsp::storeLE64 (bytes + 16, (std::uint64_t) frameCount);
}
