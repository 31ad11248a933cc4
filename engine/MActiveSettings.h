// The four settings an instrument file stores and loading makes active: sample
// width, disk streaming, stream buffer length and polyphony. Values from a file are
// outside input, so the active ones are kept within what the player can build.
#pragma once

#include "engine/MParameterBlocks.h"

#include <cstdint>

namespace MActiveSettings
{
/** Copies each stored setting into its active partner: the two flags as 0 or 1,
    polyphony and buffer length clamped to their ranges in qsp::limits (the buffer
    length also to maxStreamedFrames over the polyphony). The stored values stay
    as they are. */
void takeStoredSettings (MInstrumentParams& params);
} // namespace MActiveSettings
