#include "sound/MEmbeddedSoundFile.h"

#include "platform/QspRegularFiles.h"
#include "sound/MConversionScratch.h"
#include "sound/MLittleEndian.h"

#include <algorithm>
#include <cmath>

bool MEmbeddedSoundFile::open (const std::string&, std::FILE* source, std::int64_t offset)
{
    if (source == nullptr || offset < 0)
        return false;

    // Read by position, as the loader and its reading threads share the stream;
    // what was written through it reaches the file first.
    std::fflush (source);
    const std::int64_t streamBytes = qsp::sizeOfFile (source);
    std::uint8_t bytes[MEmbeddedRecordHeader::size];
    if (streamBytes < offset + (std::int64_t) sizeof (bytes)
        || qsp::readFileAt (source, offset, bytes, (std::int64_t) sizeof (bytes)) != (std::int64_t) sizeof (bytes))
        return false;

    return accept (source, offset, MEmbeddedRecordHeader::decode (bytes), streamBytes);
}

bool MEmbeddedSoundFile::openRecord (std::FILE* source, std::int64_t offset, const MEmbeddedRecordHeader& known, std::int64_t streamBytes)
{
    if (source == nullptr || offset < 0 || streamBytes < offset + (std::int64_t) MEmbeddedRecordHeader::size)
        return false;
    std::fflush (source);
    return accept (source, offset, known, streamBytes);
}

bool MEmbeddedSoundFile::accept (std::FILE* source, std::int64_t offset, const MEmbeddedRecordHeader& found, std::int64_t streamBytes)
{
    if ((found.format != 2 && found.format != 4) || found.channelCount < 1 || found.channelCount > 2
        || found.sampleRate < 1 || found.frameCount < 0)
        return false;

    // The record must lie inside the stream, so a stored frame count cannot make
    // a reader allocate or read for data that is not there.
    const std::int64_t dataBytes = streamBytes - offset - (std::int64_t) MEmbeddedRecordHeader::size;
    if (found.frameCount > dataBytes / (found.channelCount * found.sampleBytes()))
        return false;

    stream = source;
    recordOffset = offset;
    header = found;
    readFrame = 0;
    openFlag = true;
    return true;
}

std::int64_t MEmbeddedSoundFile::getStorageSize() const
{
    return (std::int64_t) MEmbeddedRecordHeader::size + header.frameCount * frameBytes();
}

void MEmbeddedSoundFile::seekToFrame (std::int64_t frame)
{
    if (! openFlag)
        return;

    readFrame = frame >= 0 && frame <= header.frameCount ? frame : header.frameCount;
}

std::int64_t MEmbeddedSoundFile::readRaw (void* destination, std::int64_t frames)
{
    const std::int64_t count = std::min (frames, header.frameCount - readFrame);
    if (count <= 0)
        return 0;

    const std::int64_t position = recordOffset + (std::int64_t) MEmbeddedRecordHeader::size + readFrame * frameBytes();
    const std::int64_t bytes = qsp::readFileAt (stream, position, destination, count * frameBytes());
    const std::int64_t got = std::max<std::int64_t> (0, bytes) / frameBytes();
    readFrame += got;
    return got;
}

std::int64_t MEmbeddedSoundFile::readFramesInt16 (std::int16_t* out, std::int64_t frames)
{
    // Float records are not converted to integers: they yield no frames here.
    if (! openFlag || header.format != 2)
        return 0;
    return readRaw (out, frames);
}

std::int64_t MEmbeddedSoundFile::readFramesFloat (float* out, std::int64_t frames)
{
    if (! openFlag)
        return 0;
    if (header.format == 4)
    {
        // Stored floats are taken from the file as they are; values outside full
        // scale (or not numbers at all) would reach the output unbounded.
        const std::int64_t got = readRaw (out, frames);
        for (std::int64_t i = 0; i < got * header.channelCount; ++i)
            out[i] = std::isfinite (out[i]) ? std::clamp (out[i], -1.0f, 1.0f) : 0.0f;
        return got;
    }

    // 16-bit data becomes floats through the thread's scratch buffer, piece by piece.
    std::uint8_t* raw = qsp::conversionScratch();
    // For 16-bit stereo this is 264600 / 4 = 66150 frames a piece.
    const std::int64_t pieceFrames = (std::int64_t) qsp::conversionScratchBytes / frameBytes();
    std::int64_t total = 0;

    while (total < frames)
    {
        const std::int64_t count = std::min (pieceFrames, frames - total);
        const std::int64_t got = readRaw (raw, count);
        float* target = out + total * header.channelCount;
        // Maps -32768 to exactly -1.0 and 32767 to just under 1.0, so no clamping is needed on
        // this path.
        for (std::int64_t i = 0; i < got * header.channelCount; ++i)
            target[i] = (float) (std::int16_t) qsp::loadLE16 (raw + 2 * i) / 32768.0f;

        total += got;
        // A short piece means the end of the record or a failed read; without this exit the loop
        // would spin forever on reads of 0.
        if (got < count)
            break;
    }
    return total;
}
