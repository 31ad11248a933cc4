// The per-sample mix: events, bend and gain smoothing, LFO, voices into the main
// and auxiliary pairs, master filter, effect rack and output clipper.
#include "engine/MInstrument.h"

#include "engine/MRelaxed.h"
#include "engine/MSample.h"

#include <algorithm>
#include <cmath>

using qsp::relaxedLoad;
using qsp::relaxedStore;

namespace
{
inline void stepToward (float& value, float target) noexcept
{
    const float distance = target - value;
    if (std::abs (distance) < 0.01f)
        value = target;
    else
        value += distance > 0.0f ? 0.01f : -0.01f;
}
} // namespace

void MInstrument::render (float* const* channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        std::fill (channels[c], channels[c] + std::max (0, numSamples), 0.0f);

    if (suspended || numSamples < 1)
        return;

    drainQueues();
    applyPendingUpdates();

    for (int i = 0; i < numSamples; ++i)
    {
        processEvents (i, i == numSamples - 1);
        renderSample (channels, numChannels, i);
    }

    if (offline.load (std::memory_order_relaxed))
        offlineFrames.fetch_add ((uint64_t) numSamples, std::memory_order_relaxed);
}

void MInstrument::setOffline (bool isOffline)
{
    if (isOffline == offline.load (std::memory_order_relaxed))
        return;
    // Offline time starts from the live clock, so note times stay ordered.
    offlineClockMs = qsp::millisecondClock();
    offlineFrames.store (0, std::memory_order_relaxed);
    waitForRefills.store (isOffline, std::memory_order_relaxed);
    offline.store (isOffline, std::memory_order_relaxed);
}

void MInstrument::renderSample (float* const* channels, int numChannels, int i)
{
    bendMoving = bendRatio != bendTargetRatio;
    if (bendMoving)
        stepToward (bendRatio, bendTargetRatio);

    stepToward (masterGain, masterGainTarget);

    const float o = lfo.tick();
    lfo.output = o;
    const int lfoTarget = relaxedLoad (params.lfoTarget);
    const float lfoDepth = relaxedLoad (params.lfoDepth);
    if (lfoTarget == 2)
    {
        masterGain = std::abs (o * lfoDepth * 0.5f + 0.5f);
    }
    else if (lfoTarget == 3)
    {
        const float pan = o * lfoDepth;
        relaxedStore (params.pan, pan);
        if (pan <= 0.0f)
        {
            panLeft = 1.0f;
            panRight = std::abs (pan + 1.0f);
        }
        else
        {
            panRight = 1.0f;
            panLeft = std::abs (1.0f - pan);
        }
    }

    float* mainLeft = channels[0];
    float* mainRight = numChannels > 1 ? channels[1] : nullptr;

    for (auto* voice : voiceTable)
    {
        float l, r;
        if (! voice->renderFrame (l, r))
            continue;

        const float left = l * masterGain * panLeft;
        const float right = r * masterGain * panRight;
        mainLeft[i] += left;
        if (mainRight != nullptr)
            mainRight[i] += right;

        if (const auto* group = voice->sample()->group)
        {
            const int bus = relaxedLoad (group->params.outputBus);
            if (2 * bus > 1 && 2 * bus + 1 < numChannels)
            {
                channels[2 * bus][i] += left;
                channels[2 * bus + 1][i] += right;
            }
        }
    }

    const bool clip = relaxedLoad (params.clipOutput) != 0;
    for (int pair = 0; pair < numChannels / 2; ++pair)
    {
        float& left = channels[2 * pair][i];
        float& right = channels[2 * pair + 1][i];
        if (pair == 0)
        {
            if (relaxedLoad (params.filterType) > 0)
            {
                left = filterLeft.process (left);
                right = filterRight.process (right);
            }
            effects.processSample (left, right);
        }
        if (clip)
        {
            left = std::clamp (left, -1.0f, 1.0f);
            right = std::clamp (right, -1.0f, 1.0f);
        }
    }
}
