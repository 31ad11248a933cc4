// What the information box shows of the engine at work: the voices playing, the
// engine's share of each audio callback's time, and the streaming refills that came
// too late. The audio thread measures them after every real-time block and stores
// them relaxed; the message thread reads them when the box opens.
#pragma once

#include "engine/MInstrument.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

class CLiveFigures
{
public:
    /** Audio thread: the block just rendered, which took renderTicks of the
        high-resolution clock for numSamples at sampleRate. */
    void update (const MInstrument& instrument, juce::int64 renderTicks, int numSamples, double sampleRate) noexcept
    {
        const auto voices = instrument.voiceFigures();
        voicesPlaying.store (voices.playing, std::memory_order_relaxed);
        refillDeadlinesMissed.store (voices.missedRefillDeadlines, std::memory_order_relaxed);

        if (numSamples < 1 || sampleRate <= 0.0)
            return;
        const double budgetSeconds = numSamples / sampleRate;
        const double share = juce::Time::highResolutionTicksToSeconds (renderTicks) / budgetSeconds;
        // Smoothed over about a hundred blocks, so one slow block does not make the figure.
        const float previous = engineShare.load (std::memory_order_relaxed);
        engineShare.store (previous + smoothing * ((float) share - previous), std::memory_order_relaxed);
    }

    /** Any thread: a new instrument starts with no figures. */
    void reset() noexcept
    {
        voicesPlaying.store (0, std::memory_order_relaxed);
        refillDeadlinesMissed.store (0, std::memory_order_relaxed);
        engineShare.store (0.0f, std::memory_order_relaxed);
    }

    int voices() const noexcept { return voicesPlaying.load (std::memory_order_relaxed); }
    uint64_t lateRefills() const noexcept { return refillDeadlinesMissed.load (std::memory_order_relaxed); }
    /** The engine's time over the block's own length (1 is all of it). */
    float share() const noexcept { return engineShare.load (std::memory_order_relaxed); }

private:
    static constexpr float smoothing = 0.01f;
    std::atomic<int> voicesPlaying { 0 };
    std::atomic<uint64_t> refillDeadlinesMissed { 0 };
    std::atomic<float> engineShare { 0.0f };
};
