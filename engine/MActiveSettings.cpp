/*
 * Turns the stored settings into active ones; polyphony is settled first because the frame budget
 * is divided by it.
 */
#include "engine/MActiveSettings.h"

#include "engine/MRelaxed.h"
#include "platform/QspLimits.h"

#include <algorithm>

namespace MActiveSettings
{
void takeStoredSettings (MInstrumentParams& params)
{
    using namespace qsp::limits;
    const std::int32_t polyphony = std::clamp (params.polyphonySetting, minPolyphony, maxPolyphony);
    // More voices leave fewer frames for each. std::clamp needs its lower bound not above its
    // upper one, so maxStreamedFrames / maxPolyphony must not fall below minStreamBufferFrames.
    const auto framesBudget = (std::int32_t) std::min<std::int64_t> (maxStreamBufferFrames, maxStreamedFrames / polyphony);
    const std::int32_t frames = std::clamp (params.streamBufferFramesSetting, minStreamBufferFrames, framesBudget);

    // Other threads may read these while the loader stores them.
    qsp::relaxedStore (params.sixteenBit, params.sixteenBitSetting != 0 ? 1 : 0);
    qsp::relaxedStore (params.diskStreaming, params.diskStreamingSetting != 0 ? 1 : 0);
    qsp::relaxedStore (params.streamBufferFrames, frames);
    qsp::relaxedStore (params.polyphony, polyphony);
}
} // namespace MActiveSettings
