// The mix: events at their sample, bend and gain smoothing, LFO, voices into the
// main and auxiliary pairs, master filter, effect rack and output clipper.
//
// Two renderers give the same output bit for bit. The reference renders one
// output sample at a time across all voices. The block renderer splits the block
// at the samples where events are handled, computes the shared per-sample values
// of each run once, then renders each voice over the run in voiceTable order, so
// every output sample sums the same values in the same order. The rack runs over
// the main pair in both, once per run between two points where it is configured.
#include "engine/MInstrument.h"
#include "engine/MVoiceWide.h"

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

/** The output clipper: [-1, 1], and silence for anything that is not a number, so a
    broken value from an instrument file never reaches the host's mix. */
inline float clipSample (float x) noexcept
{
    return x >= -1.0f ? (x <= 1.0f ? x : 1.0f) : (x < -1.0f ? -1.0f : 0.0f);
}

inline void panGains (float pan, float& left, float& right) noexcept
{
    if (pan <= 0.0f)
    {
        left = 1.0f;
        right = std::abs (pan + 1.0f);
    }
    else
    {
        right = 1.0f;
        left = std::abs (1.0f - pan);
    }
}
} // namespace

MFrameContext MInstrument::frameContext() const
{
    MFrameContext frame;
    frame.bendRatio = bendRatio;
    frame.lfoOutput = lfo.output;
    frame.lfoDepth = relaxedLoad (params.lfoDepth);
    frame.bendMoving = bendMoving;
    frame.lfoOnPitch = params.lfoTargetNow() == MLfoTarget::pitch;
    return frame;
}

void MInstrument::render (float* const* channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        std::fill (channels[c], channels[c] + std::max (0, numSamples), 0.0f);

    if (suspended || numSamples < 1 || numChannels < 1)
        return;
    // Audio was idle and another thread is applying group changes right now: this
    // one block stays silent rather than wait for it.
    if (! changeOwner.tryClaim (MChangeOwner::Applier::audioThread))
        return;
    lastBlockStartMs.store (qsp::millisecondClock(), std::memory_order_relaxed);

    renderChannels = channels;
    renderChannelCount = numChannels;
    renderPosition = 0;
    rackRunStart = 0;
    rendering = true;

    drainQueues();
    applyPendingUpdates();

    if (referenceRenderer.load (std::memory_order_relaxed))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            renderPosition = i;
            processEvents (i, i == numSamples - 1);
            renderSample (i);
        }
    }
    else
    {
        renderSegments (numSamples);
    }

    finishMainPair (numSamples);
    rendering = false;
    renderPosition = 0;
    changeOwner.release();

    if (offline.load (std::memory_order_relaxed))
    {
        offlineFrames.fetch_add ((uint64_t) numSamples, std::memory_order_relaxed);
        publishedOfflineMs.store (nowMs(), std::memory_order_relaxed);
    }
}

MFrameContext MInstrument::stepSharedValues()
{
    // The panel sets the bend target and reads the bend back from the message thread.
    const float bendTarget = relaxedLoad (bendTargetRatio);
    float bend = bendRatio;
    const bool moving = bend != bendTarget;
    if (moving)
        stepToward (bend, bendTarget);
    relaxedStore (bendRatio, bend);
    relaxedStore (bendMoving, moving);

    stepToward (masterGain, masterGainTarget);

    const float o = lfo.tick();
    lfo.output = o;
    const MLfoTarget lfoTarget = params.lfoTargetNow();
    const float lfoDepth = relaxedLoad (params.lfoDepth);
    if (lfoTarget == MLfoTarget::expression)
    {
        masterGain = std::abs (o * lfoDepth * 0.5f + 0.5f);
    }
    else if (lfoTarget == MLfoTarget::pan)
    {
        const float pan = o * lfoDepth;
        relaxedStore (params.pan, pan);
        panGains (pan, panLeft, panRight);
    }

    MFrameContext frame;
    frame.bendRatio = bendRatio;
    frame.lfoOutput = o;
    frame.lfoDepth = lfoDepth;
    frame.bendMoving = bendMoving;
    frame.lfoOnPitch = lfoTarget == MLfoTarget::pitch;
    return frame;
}

void MInstrument::renderSample (int i)
{
    const MFrameContext frame = stepSharedValues();

    MMixTarget target;
    target.channels = renderChannels;
    target.numChannels = renderChannelCount;
    target.first = i;
    target.masterGain = &masterGain;
    target.panLeft = &panLeft;
    target.panRight = &panRight;

    for (auto* voice : voiceTable)
    {
        float l, r;
        if (voice->renderFrame (frame, l, r))
        {
            const auto* group = voice->sample()->group;
            MVoiceKernels::mix (target, 0, group != nullptr ? relaxedLoad (group->params.outputBus) : 0, l, r);
        }
    }

    filterAndClipAux (i, 1);
}

void MInstrument::renderSegments (int numSamples)
{
    int i = 0;
    while (i < numSamples)
    {
        renderPosition = i;
        processEvents (i, i == numSamples - 1);

        // The run ends where the next waiting event will be handled.
        int end = numSamples;
        if (eventIndex < (int) dueEvents.size())
            end = (int) std::clamp<uint32_t> ((uint32_t) dueEvents[(size_t) eventIndex].offset,
                                              (uint32_t) i + 1, (uint32_t) numSamples - 1);

        for (int first = i; first < end; first += spanLength)
            renderSpan (first, std::min (spanLength, end - first));
        i = end;
    }
}

void MInstrument::renderSpan (int first, int count)
{
    bool pitchSteady = true;
    for (int s = 0; s < count; ++s)
    {
        spanFrames[s] = stepSharedValues();
        spanMasterGain[s] = masterGain;
        spanPanLeft[s] = panLeft;
        spanPanRight[s] = panRight;
        pitchSteady = pitchSteady && ! spanFrames[s].bendMoving && ! (spanFrames[s].lfoDepth > 0.0f);
    }

    MMixTarget target;
    target.channels = renderChannels;
    target.numChannels = renderChannelCount;
    target.first = first;
    target.masterGain = spanMasterGain;
    target.panLeft = spanPanLeft;
    target.panRight = spanPanRight;
    target.pitchSteady = pitchSteady;
    target.wide = wideVectors.load (std::memory_order_relaxed) && MVoiceWide::available();

    for (auto* voice : voiceTable)
        if (voice->isActive())
            voice->renderSpan (spanFrames, count, target);

    filterAndClipAux (first, count);
}

void MInstrument::filterAndClipAux (int first, int count)
{
    if (renderChannelCount >= 2 && filterActive)
    {
        float* left = renderChannels[0];
        float* right = renderChannels[1];
        for (int i = first; i < first + count; ++i)
        {
            left[i] = filterLeft.process (left[i]);
            right[i] = filterRight.process (right[i]);
        }
    }

    const int pairedChannels = (renderChannelCount / 2) * 2;
    if (relaxedLoad (params.clipOutput) != 0)
        for (int c = 2; c < pairedChannels; ++c)
            for (int i = first; i < first + count; ++i)
                renderChannels[c][i] = clipSample (renderChannels[c][i]);
}

void MInstrument::finishMainPair (int upTo)
{
    if (! rendering || renderChannelCount < 2 || upTo <= rackRunStart)
        return;

    float* left = renderChannels[0] + rackRunStart;
    float* right = renderChannels[1] + rackRunStart;
    const int count = upTo - rackRunStart;
    effects.processBlock (left, right, count);

    if (relaxedLoad (params.clipOutput) != 0)
    {
        for (int i = 0; i < count; ++i)
        {
            left[i] = clipSample (left[i]);
            right[i] = clipSample (right[i]);
        }
    }
    rackRunStart = upTo;
}

void MInstrument::setOffline (bool isOffline)
{
    if (isOffline == offline.load (std::memory_order_relaxed))
        return;
    // Offline time starts from the live clock, so note times stay ordered.
    offlineClockMs = qsp::millisecondClock();
    offlineFrames.store (0, std::memory_order_relaxed);
    publishedOfflineMs.store (offlineClockMs, std::memory_order_relaxed);
    if (isOffline)
        random.seed (offlineSeed);
    waitForRefills.store (isOffline, std::memory_order_relaxed);
    offline.store (isOffline, std::memory_order_relaxed);
}
