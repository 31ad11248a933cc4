#include "sound/MSoundFile.h"

#include "platform/QspPaths.h"
#include "sound/MEmbeddedRecord.h"

#include <algorithm>
#include <vector>

MSoundFile::~MSoundFile() = default;

namespace
{
// Copies the sound's frames to the stream in fixed pieces, so a long sound needs
// no buffer of its own size. Frames the sound cannot deliver are written as
// silence: the record then still has exactly the size its header states.
template <typename Value, typename Read>
void writeFrames (std::FILE* stream, std::int64_t frames, std::int32_t channels, Read read)
{
    constexpr std::int64_t pieceFrames = 16384;
    std::vector<Value> piece ((std::size_t) (pieceFrames * channels));

    for (std::int64_t done = 0; done < frames;)
    {
        const std::int64_t count = std::min (pieceFrames, frames - done);
        std::fill (piece.begin(), piece.end(), Value {});
        read (piece.data(), count);
        std::fwrite (piece.data(), sizeof (Value), (std::size_t) (count * channels), stream);
        done += count;
    }
}
} // namespace

void MSoundFile::writeRecord (std::FILE* stream, std::int32_t format)
{
    // Opened before the header is written, so the header describes what the file
    // holds now rather than what the object remembered from an earlier walk.
    const bool wasOpen = isOpen();
    const bool readable = wasOpen || open (getPath(), nullptr, 0);

    MEmbeddedRecordHeader header;
    header.format = format;
    header.sampleRate = getSampleRate();
    header.channelCount = getNumChannels();
    header.frameCount = getNumFrames();

    std::uint8_t headerBytes[MEmbeddedRecordHeader::size];
    header.encode (headerBytes);
    std::fwrite (headerBytes, 1, sizeof (headerBytes), stream);

    if (readable)
        seekToFrame (0);

    const auto frames = std::max<std::int64_t> (header.frameCount, 0);
    const auto channels = std::max (header.channelCount, 0);

    if (format == 2)
        writeFrames<std::int16_t> (stream, frames, channels, [&] (std::int16_t* out, std::int64_t count)
                                   { if (readable) readFramesInt16 (out, count); });
    else if (format == 4)
        writeFrames<float> (stream, frames, channels, [&] (float* out, std::int64_t count)
                            { if (readable) readFramesFloat (out, count); });

    if (readable && ! wasOpen)
        close();
}

const std::string& MSoundFile::getFileName()
{
    if (auto fileName = qsp::textAfterLastSeparator (getPath(), qsp::nativePathStyle()))
        name = std::move (*fileName);
    return name;
}
