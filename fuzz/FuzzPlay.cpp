/*
 * Decodes engine settings from the tail of an input, sets up one shared instrument with them and
 * renders a single sample through it, aborting on any output that is not finite. fromTrailer and
 * appendTrailer mirror each other over the same 44 bytes, so a change of layout has to be made in
 * both. instrumentFor comes before each playSample, which fills the group at index 0 and clears
 * the instrument when done.
 */
#include "FuzzPlay.h"

#include "FuzzCheck.h"

#include "engine/MActiveSettings.h"
#include "engine/MInstrumentTestAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qspfuzz
{
namespace
{
// Trailer layout, little-endian: flags, loop mode, crossfade, note, interpolation
// (a byte each), stream buffer frames less one (16 bits), a pad byte, start, end,
// loop start and loop end frames (64 bits each), the record offset (32 bits).
std::uint64_t loadLE (const std::uint8_t* bytes, int count)
{
    // Starts at the highest byte: 0x34 0x12 gives 0x12 first, then 0x1234.
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void putLE (std::vector<std::uint8_t>& bytes, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back ((std::uint8_t) (value >> (8 * i)));
}
} // namespace

PlayOptions PlayOptions::fromTrailer (const std::uint8_t* data, std::size_t size)
{
    std::uint8_t t[trailerBytes] = {};
    const std::size_t n = std::min (size, trailerBytes);
    // Aligned to the end, so a 4-byte input fills only t[40] to t[43], the record offset, and the
    // other fields stay zero.
    std::copy (data + size - n, data + size, t + trailerBytes - n);

    PlayOptions options;
    options.streaming = (t[0] & 1) != 0;
    options.sixteenBit = (t[0] & 2) != 0;
    // The signed cast lets negative values through: a byte of 0xff becomes -1.
    options.loopMode = (std::int8_t) t[1];
    options.loopCrossfade = (std::int8_t) t[2];
    options.note = t[3] & 0x7f;
    options.interpolation = t[4] % 4;
    // Keeps the size within 1 to 4096: a stored 255 gives 256, and a stored 4096 wraps round to 1.
    options.streamBufferFrames = (int) loadLE (t + 5, 2) % 4096 + 1;
    options.startFrame = loadLE (t + 8, 8);
    options.endFrame = loadLE (t + 16, 8);
    options.loopStart = loadLE (t + 24, 8);
    options.loopEnd = loadLE (t + 32, 8);
    options.recordOffset = (std::uint32_t) loadLE (t + 40, 4);
    return options;
}

// Values come back unchanged only within the ranges fromTrailer yields; 5000 buffer frames, for
// example, would read back as 904.
void PlayOptions::appendTrailer (std::vector<std::uint8_t>& bytes) const
{
    bytes.push_back ((std::uint8_t) ((streaming ? 1 : 0) | (sixteenBit ? 2 : 0)));
    bytes.push_back ((std::uint8_t) loopMode);
    bytes.push_back ((std::uint8_t) loopCrossfade);
    bytes.push_back ((std::uint8_t) note);
    bytes.push_back ((std::uint8_t) interpolation);
    putLE (bytes, (std::uint64_t) (streamBufferFrames - 1), 2);
    bytes.push_back (0);
    for (const auto frame : { startFrame, endFrame, loopStart, loopEnd })
        putLE (bytes, frame, 8);
    putLE (bytes, recordOffset, 4);
}

MInstrument& instrumentFor (const PlayOptions& options)
{
    // Kept from one input to the next, so every setting taken from the options is assigned again
    // on each call.
    static MInstrument instrument;

    auto& p = instrument.parameters();
    p.diskStreamingSetting = options.streaming ? 1 : 0;
    p.sixteenBitSetting = options.sixteenBit ? 1 : 0;
    p.streamBufferFramesSetting = options.streamBufferFrames;
    p.polyphonySetting = 2;
    MActiveSettings::takeStoredSettings (p);
    p.interpolation = options.interpolation;
    testAccess (instrument).waitForRefills() = true;
    // Emptied first, so that the group added below is the one at index 0.
    instrument.clear();
    instrument.allocateVoices();
    instrument.activateGroup (instrument.addGroup ("Fuzz"));
    instrument.updateParameters();
    testAccess (instrument).applyPendingUpdates();
    return instrument;
}

void playSample (MInstrument& instrument, std::unique_ptr<MSample> sample, const PlayOptions& options)
{
    auto& p = sample->params;
    // Mapped to the played note alone: a wide map only costs time.
    p.lowKey = p.highKey = options.note;
    p.lowVelocity = p.highVelocity = 100;
    p.rootKey = 60;
    p.loopMode = options.loopMode;
    p.loopCrossfade = options.loopCrossfade;
    p.startFrame = options.startFrame;
    p.endFrame = options.endFrame;
    p.loopStart = options.loopStart;
    p.loopEnd = options.loopEnd;
    sample->finalize();

    auto& group = *instrument.groupAt (0);
    // The sample's unique_ptr gives up ownership here; a refusal aborts the process.
    QSP_FUZZ_CHECK (group.addSample (sample.release()));
    group.updateSamples();

    constexpr int blockFrames = 128;
    std::vector<float> left (blockFrames), right (blockFrames);
    float* channels[] = { left.data(), right.data() };

    instrument.addEvent (0x90, 0, options.note, 100, 0);
    for (int block = 0; block < 3; ++block)
    {
        // The note ends 17 frames into the second of three blocks, leaving the rest to render
        // after the note-off.
        if (block == 1)
            instrument.addEvent (0x80, 0, options.note, 0, 17);
        instrument.render (channels, 2, blockFrames);
        for (int i = 0; i < blockFrames; ++i)
            QSP_FUZZ_CHECK (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
    }
    // Nothing of this input outlives it: no voice, no sample, no open file.
    instrument.clear();
}
} // namespace qspfuzz
