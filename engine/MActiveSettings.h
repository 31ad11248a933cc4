// The four settings an instrument file stores and loading makes active: sample
// width, disk streaming, stream buffer length and polyphony. Values from a file are
// outside input, so the active ones are kept within what the player can build.
#pragma once

#include "engine/MParameterBlocks.h"

#include <cstdint>

namespace MActiveSettings
{
inline constexpr std::int32_t minPolyphony = 1;
inline constexpr std::int32_t maxPolyphony = 1024;
/** Frames per stream buffer, which is also each sample's preload: from about 23 ms
    to about 6 s at 44.1 kHz. */
inline constexpr std::int32_t minStreamBufferFrames = 1024;
inline constexpr std::int32_t maxStreamBufferFrames = 262'144;
/** Polyphony x frames per stream buffer stays within this, so that the voices'
    stream buffers (two each, stereo) take at most 512 MiB as floats; the buffer
    length gives way, not the polyphony. */
inline constexpr std::int64_t maxStreamedFrames = std::int64_t { 1 } << 25;

/** Copies each stored setting into its active partner: the two flags as 0 or 1,
    polyphony and buffer length clamped to the ranges above. The stored values
    stay as they are. */
void takeStoredSettings (MInstrumentParams& params);
} // namespace MActiveSettings
