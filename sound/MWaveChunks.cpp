#include "sound/MWaveChunks.h"

#include "platform/QspPlatform.h"
#include "platform/QspRegularFiles.h"
#include "sound/MLittleEndian.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr std::uint32_t formatChunkBytes = 16;
constexpr std::uint32_t extensibleFormatBytes = 40;
constexpr std::uint16_t pcmTag = 1;
constexpr std::uint16_t floatTag = 3;
constexpr std::uint16_t extensibleTag = 0xFFFE;

// Every sub-format GUID of the extensible format ends in these bytes after its
// 16-bit format code.
constexpr std::uint8_t subFormatTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
constexpr std::uint32_t sampleChunkBytes = 36;
constexpr std::uint32_t loopRecordBytes = 24;

/** The bytes of the file the walk reads: from the head already read where it
    holds them, from the file by position otherwise. */
struct WaveBytes
{
    std::FILE* file;
    const std::uint8_t* head;
    std::uint64_t headBytes;
};

bool readAt (const WaveBytes& source, std::uint64_t position, std::uint8_t* bytes, std::size_t count)
{
    if (position <= source.headBytes && count <= source.headBytes - position)
    {
        std::memcpy (bytes, source.head + position, count);
        return true;
    }
    return position <= (std::uint64_t) INT64_MAX - count
        && qsp::readFileAt (source.file, (std::int64_t) position, bytes, (std::int64_t) count) == (std::int64_t) count;
}

bool isId (const std::uint8_t* bytes, const char* id)
{
    return std::memcmp (bytes, id, 4) == 0;
}

/** The format of the samples: plain PCM or float, or either inside the extensible
    format; 0 for anything else. */
std::uint16_t sampleFormatTag (const WaveBytes& file, std::uint64_t body, std::uint64_t bodyBytes, std::uint16_t formatTag)
{
    if (formatTag != extensibleTag)
        return formatTag;

    std::uint8_t bytes[extensibleFormatBytes];
    if (bodyBytes < extensibleFormatBytes || ! readAt (file, body, bytes, sizeof (bytes))
        || std::memcmp (bytes + 26, subFormatTail, sizeof (subFormatTail)) != 0)
        return 0;
    return qsp::loadLE16 (bytes + 24);
}

bool readFormat (const WaveBytes& file, std::uint64_t body, std::uint64_t bodyBytes, MWaveFacts& facts)
{
    std::uint8_t bytes[formatChunkBytes];
    if (bodyBytes < formatChunkBytes || ! readAt (file, body, bytes, sizeof (bytes)))
        return false;

    const auto formatTag = sampleFormatTag (file, body, bodyBytes, qsp::loadLE16 (bytes));
    const auto channels = qsp::loadLE16 (bytes + 2);
    const auto sampleRate = (std::int32_t) qsp::loadLE32 (bytes + 4);
    const auto storedAlignment = qsp::loadLE16 (bytes + 12);
    const auto bits = qsp::loadLE16 (bytes + 14);

    if ((formatTag != pcmTag && formatTag != floatTag) || channels < 1 || channels > 2 || sampleRate <= 0)
        return false;
    if (formatTag == floatTag ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;

    const std::uint64_t bytesPerSample = bits / 8u;
    const std::uint64_t blockAlignment = storedAlignment != 0 ? storedAlignment : channels * bytesPerSample;

    // Frames are converted as packed samples: padded or short frames are not read.
    if (blockAlignment != channels * bytesPerSample)
        return false;

    facts.channelCount = channels;
    facts.sampleRate = sampleRate;
    facts.bytesPerSample = (std::int32_t) bytesPerSample;
    facts.floatSamples = formatTag == floatTag;
    facts.blockAlignment = blockAlignment;
    return true;
}

// A "smpl" chunk too short for its fixed part is ignored, and a loop counts only
// when its record lies inside the chunk.
void readSampleChunk (const WaveBytes& file, std::uint64_t body, std::uint64_t bodyBytes, MWaveFacts& facts)
{
    std::uint8_t bytes[sampleChunkBytes + loopRecordBytes];
    if (bodyBytes < sampleChunkBytes || ! readAt (file, body, bytes, sampleChunkBytes))
        return;

    facts.hasSampleChunk = true;
    facts.rootKey = bytes[12];

    const auto loopCount = (std::int32_t) qsp::loadLE32 (bytes + 28);
    const std::uint8_t* loop = bytes + sampleChunkBytes;

    if (loopCount > 0 && bodyBytes >= sampleChunkBytes + loopRecordBytes
        && readAt (file, body + sampleChunkBytes, bytes + sampleChunkBytes, loopRecordBytes))
    {
        facts.hasLoop = true;
        facts.loopStart = (std::int32_t) qsp::loadLE32 (loop + 8);
        facts.loopEnd = (std::int32_t) qsp::loadLE32 (loop + 12);
    }
}
} // namespace

bool readWaveFacts (std::FILE* opened, MWaveFacts& facts)
{
    return readWaveFacts (opened, qsp::fileSize (opened), nullptr, 0, facts);
}

bool readWaveFacts (std::FILE* opened, std::int64_t fileBytes, const std::uint8_t* head, std::int64_t headBytes, MWaveFacts& facts)
{
    facts = {};

    const WaveBytes file { opened, head, (std::uint64_t) std::clamp<std::int64_t> (headBytes, 0, std::max<std::int64_t> (fileBytes, 0)) };
    std::uint8_t header[12];
    if (fileBytes < 0 || ! readAt (file, 0, header, sizeof (header)))
        return false;
    if (! isId (header, "RIFF") || ! isId (header + 8, "WAVE"))
        return false;

    facts.riffSize = qsp::loadLE32 (header + 4);

    // Positions are 64-bit and every step moves at least 8 bytes forward, so the
    // walk cannot wrap around; it ends at the RIFF size or at the end of the file.
    std::uint64_t chunk = 12;
    std::uint64_t dataBytes = 0;
    bool hasData = false;

    while (chunk - 8 < facts.riffSize)
    {
        std::uint8_t chunkHeader[8];
        if (! readAt (file, chunk, chunkHeader, sizeof (chunkHeader)))
            break;

        const std::uint32_t size = qsp::loadLE32 (chunkHeader + 4);
        const std::uint64_t body = chunk + 8;
        const std::uint64_t bodyBytes = std::min<std::uint64_t> (size, (std::uint64_t) fileBytes - body);

        if (isId (chunkHeader, "fmt "))
        {
            if (! readFormat (file, body, bodyBytes, facts))
                return false;
        }
        else if (isId (chunkHeader, "data"))
        {
            if (facts.blockAlignment == 0)
                return false;
            facts.dataOffset = (std::int64_t) body;
            dataBytes = bodyBytes;
            hasData = true;
        }
        else if (isId (chunkHeader, "smpl"))
        {
            readSampleChunk (file, body, bodyBytes, facts);
        }

        chunk = body + size + (size & 1u);
    }

    // Counted after the walk, so a later "fmt " cannot leave a count in another layout.
    if (hasData)
        facts.frameCount = (std::int64_t) (dataBytes / facts.blockAlignment);
    return true;
}
