// Playing one sample that a fuzz target opened: the engine settings and the
// sample's stored block come from the input, the sound from the reader under attack.
#pragma once

#include "engine/MInstrument.h"
#include "engine/MSample.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qspfuzz
{
/** The engine settings and the parts of a sample's block that decide what is read.
    They travel as the input's last trailerBytes bytes, so the front of the input
    stays the file under attack and seeds are plain files with a trailer appended. */
struct PlayOptions
{
    static constexpr std::size_t trailerBytes = 44;

    /** Reads the trailer (missing bytes count as zeros). */
    static PlayOptions fromTrailer (const std::uint8_t* data, std::size_t size);
    /** Appends the trailer that reads back as these options. */
    void appendTrailer (std::vector<std::uint8_t>& bytes) const;

    bool streaming = false;
    bool sixteenBit = true;
    int streamBufferFrames = 64;
    int loopMode = 0;
    int loopCrossfade = 0;
    uint64_t startFrame = 0, endFrame = 0, loopStart = 0, loopEnd = 0;
    int note = 60;
    int interpolation = 0;
    /** Where a target that reads records finds its record. */
    std::uint32_t recordOffset = 0;
};

/** The process's instrument, set up for the options (as stored settings, taken as
    the instrument reader takes them) with one empty active group. */
MInstrument& instrumentFor (const PlayOptions& options);

/** Puts the options into the opened sample's block as the instrument reader would,
    finalizes it, adds it to the group, plays a note on it and renders; the output
    must stay finite. Leaves the instrument without groups. */
void playSample (MInstrument& instrument, std::unique_ptr<MSample> sample, const PlayOptions& options);
} // namespace qspfuzz
