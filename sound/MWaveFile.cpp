/*
 * Delivers the frames of a WAV file as 16-bit integers or floats, converting from the sample width
 * the file stores. A successful open keeps the handle, the file's first bytes and the facts of the
 * chunk walk; seekToFrame sets the frame position, and both read methods pull raw frames through
 * readRaw, which advances it. Closing drops the handle and the first bytes but keeps facts, path
 * and identity, so a later open of the same path is checked against the first.
 */
#include "sound/MWaveFile.h"

#include "platform/QspReadAhead.h"
#include "platform/QspRegularFiles.h"
#include "sound/MConversionScratch.h"
#include "sound/MLittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

std::atomic<int> openWaveFileCount { 0 };

namespace
{
// The bytes fill the top of a 32-bit word, so the sample's sign bit becomes the word's and the
// shift carries it down: FF FF FF becomes 0xFFFFFF00, then -1.
std::int32_t signed24 (const std::uint8_t* bytes) noexcept
{
    return (std::int32_t) (((std::uint32_t) bytes[0] << 8) | ((std::uint32_t) bytes[1] << 16)
                           | ((std::uint32_t) bytes[2] << 24))
         >> 8;
}

// Stored floats come out within full scale, and values that are not finite as silence.
float storedFloat (const std::uint8_t* bytes) noexcept
{
    const std::uint32_t bits = qsp::loadLE32 (bytes);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return std::isfinite (value) ? std::clamp (value, -1.0f, 1.0f) : 0.0f;
}

// Full scale is one more than the largest 16-bit value: 1.0 gives 32768 and is clamped to 32767,
// while -1.0 fits exactly.
void floatsToInt16 (const std::uint8_t* raw, std::int64_t values, std::int16_t* out)
{
    for (std::int64_t i = 0; i < values; ++i)
        out[i] = (std::int16_t) std::clamp (std::lround (storedFloat (raw + 4 * i) * 32768.0f), -32768L, 32767L);
}

void floatsToFloat (const std::uint8_t* raw, std::int64_t values, float* out)
{
    for (std::int64_t i = 0; i < values; ++i)
        out[i] = storedFloat (raw + 4 * i);
}

// Handles widths of 1 and 3 bytes. 8-bit samples are unsigned around 128, so 0 becomes -32768 and
// 255 becomes 32512. The 24-bit division rounds towards zero: -255 becomes 0, where a shift would
// give -1.
void convertToInt16 (const std::uint8_t* raw, std::int32_t bytesPerSample, std::int64_t values, std::int16_t* out)
{
    if (bytesPerSample == 1)
        for (std::int64_t i = 0; i < values; ++i)
            out[i] = (std::int16_t) ((raw[i] - 128) * 256);
    else if (bytesPerSample == 3)
        for (std::int64_t i = 0; i < values; ++i)
            out[i] = (std::int16_t) (signed24 (raw + 3 * i) / 256);
}

// Each width is divided by the size of its most negative value, so -1 is reached exactly. 16-bit
// 32767 stays just under +1, but the 32-bit maximum rounds to exactly 1.0 in a float.
void convertToFloat (const std::uint8_t* raw, std::int32_t bytesPerSample, std::int64_t values, float* out)
{
    switch (bytesPerSample)
    {
        case 1:
            for (std::int64_t i = 0; i < values; ++i)
                out[i] = (float) (raw[i] - 128) / 128.0f;
            break;
        case 2:
            for (std::int64_t i = 0; i < values; ++i)
                out[i] = (float) (std::int16_t) qsp::loadLE16 (raw + 2 * i) / 32768.0f;
            break;
        case 3:
            for (std::int64_t i = 0; i < values; ++i)
                out[i] = (float) signed24 (raw + 3 * i) / 8388608.0f;
            break;
        case 4:
            for (std::int64_t i = 0; i < values; ++i)
                out[i] = (float) (std::int32_t) qsp::loadLE32 (raw + 4 * i) * (1.0f / 2147483648.0f);
            break;
        default:
            break;
    }
}
} // namespace

MWaveFile::~MWaveFile()
{
    close();
}

bool MWaveFile::open (const std::string& newPath, std::FILE*, std::int64_t)
{
    close();
    // Another path is another sound, so it is not held to the layout and identity of the previous
    // one.
    if (newPath != path)
        layoutKnown = identityKnown = false;
    path = newPath;

    qsp::FileIdentity foundIdentity;
    std::FILE* opened = qsp::openRegularFile (path, foundIdentity);
    if (opened == nullptr)
        return false;

    // One read takes the chunk headers and, right behind them in most files, the
    // first frames; the chunk walk reads by position only what lies further on.
    auto headBuffer = std::unique_ptr<std::uint8_t[]> (new std::uint8_t[headReadBytes]);
    const std::int64_t headGot = qsp::readFileAt (opened, 0, headBuffer.get(), std::min<std::int64_t> (headReadBytes, foundIdentity.size));

    // A file that another one replaced, or that was changed, since it first opened
    // is not this sound any more: its frames are not the ones the sample was made of.
    MWaveFacts found;
    // The walk fills a local, so a refused file leaves the facts of the last successful open in
    // place.
    if ((identityKnown && foundIdentity != identity) || headGot < 0
        || ! readWaveFacts (opened, foundIdentity.size, headBuffer.get(), headGot, found)
        || (layoutKnown && ! found.sameFrameLayout (facts)))
    {
        std::fclose (opened);
        return false;
    }

    file = opened;
    head = std::move (headBuffer);
    headBytes = headGot;
    facts = found;
    openFlag = true;
    layoutKnown = true;
    if (! identityKnown)
    {
        identity = foundIdentity;
        identityKnown = true;
    }
    readFrame = 0;
    ++openWaveFileCount;
    return true;
}

void MWaveFile::reopen()
{
    if (! openFlag)
        open (path, nullptr, 0);
}

// The flag makes a second call do nothing, so each open is matched by one fclose and one step down
// of the counter, also when the destructor follows an explicit close.
void MWaveFile::close()
{
    if (! openFlag)
        return;

    std::fclose (file);
    file = nullptr;
    head.reset();
    headBytes = 0;
    openFlag = false;
    --openWaveFileCount;
}

void MWaveFile::seekToFrame (std::int64_t frame)
{
    if (! openFlag)
        return;

    // The frame count itself is valid: it is the end. A frame outside the range lands there too,
    // so the next read delivers nothing.
    const bool inside = frame >= 0 && frame <= facts.frameCount;
    readFrame = inside ? frame : facts.frameCount;
}

void MWaveFile::adviseWillRead (std::int64_t frame, std::int64_t frames) const
{
    if (! layoutKnown || path.empty())
        return;
    // The next open walks the chunks before the frames again.
    const auto bytesPerFrame = (std::int64_t) facts.blockAlignment;
    qsp::adviseWillRead (path, 0, facts.dataOffset);
    qsp::adviseWillRead (path, facts.dataOffset + std::max<std::int64_t> (0, frame) * bytesPerFrame, std::max<std::int64_t> (0, frames) * bytesPerFrame);
}

// Rounds down to whole frames, so no frame is split between pieces. Callers must rule out a
// blockAlignment of 0 first, which would divide by zero.
std::int64_t MWaveFile::framesPerPiece() const
{
    return (std::int64_t) (qsp::conversionScratchBytes / facts.blockAlignment);
}

std::int64_t MWaveFile::readRaw (void* destination, std::int64_t frames)
{
    const std::int64_t count = std::min (frames, facts.frameCount - readFrame);
    if (count <= 0)
        return 0;

    // Frames are read where they lie, without a stream position to move; those
    // the first read already brought are copied from it.
    const auto frameBytes = (std::int64_t) facts.blockAlignment;
    // With data at 44 and 6-byte frames, frame 675 starts at 4094: a full head of 4096 bytes gives
    // its first 2 bytes, the file the other 4.
    const std::int64_t start = facts.dataOffset + readFrame * frameBytes;
    const std::int64_t bytes = count * frameBytes;
    auto* out = static_cast<std::uint8_t*> (destination);
    std::int64_t got = 0;
    if (start < headBytes)
    {
        got = std::min (bytes, headBytes - start);
        std::memcpy (out, head.get() + start, (std::size_t) got);
    }
    if (got < bytes)
        got += std::max<std::int64_t> (0, qsp::readFileAt (file, start + got, out + got, bytes - got));

    // A frame cut short is not counted and the position stays before it, so the next read starts
    // on a frame boundary.
    const std::int64_t whole = got / frameBytes;
    readFrame += whole;
    return whole;
}

std::int64_t MWaveFile::readFramesInt16 (std::int16_t* out, std::int64_t frames)
{
    // 32-bit integers are not offered as 16-bit values; readFramesFloat serves them.
    if (! openFlag || facts.blockAlignment == 0 || (facts.bytesPerSample == 4 && ! facts.floatSamples))
        return 0;

    std::int64_t total = 0;
    while (total < frames)
    {
        const std::int64_t count = std::min (framesPerPiece(), frames - total);
        std::int16_t* target = out + total * facts.channelCount;
        std::int64_t got;

        if (facts.bytesPerSample == 2)
        {
            got = readRaw (target, count);
        }
        else
        {
            std::uint8_t* raw = qsp::conversionScratch();
            got = readRaw (raw, count);
            if (facts.floatSamples)
                floatsToInt16 (raw, got * facts.channelCount, target);
            else
                convertToInt16 (raw, facts.bytesPerSample, got * facts.channelCount, target);
        }

        total += got;
        // A short piece means the data ended or a read failed; asking again could loop without
        // progress.
        if (got < count)
            break;
    }
    return total;
}

std::int64_t MWaveFile::readFramesFloat (float* out, std::int64_t frames)
{
    if (! openFlag || facts.blockAlignment == 0)
        return 0;

    std::uint8_t* raw = qsp::conversionScratch();
    std::int64_t total = 0;
    while (total < frames)
    {
        const std::int64_t count = std::min (framesPerPiece(), frames - total);
        const std::int64_t got = readRaw (raw, count);
        // Floats and 32-bit integers are both 4 bytes wide, so the flag must decide before the
        // width does.
        if (facts.floatSamples)
            floatsToFloat (raw, got * facts.channelCount, out + total * facts.channelCount);
        else
            convertToFloat (raw, facts.bytesPerSample, got * facts.channelCount, out + total * facts.channelCount);

        total += got;
        if (got < count)
            break;
    }
    return total;
}
