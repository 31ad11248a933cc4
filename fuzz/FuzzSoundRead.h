// Reading a whole sound file the way its users may: every frame in both sample
// forms, and reads from outside the frames, which must deliver nothing.
#pragma once

#include "sound/MSoundFile.h"

#include <cstdint>
#include <vector>

namespace qspfuzz
{
struct Whole
{
    std::vector<std::int16_t> ints;
    std::vector<float> floats;
    std::int64_t intFrames = 0, floatFrames = 0;
};

/** Reads every frame; with convertedFloats the float values must lie in -1 to +1
    (they were converted from integers, not stored as floats). */
Whole readWhole (MSoundFile& sound, bool convertedFloats);
} // namespace qspfuzz
