// Peak levels of the output channels since the editor last read them: one per
// channel (0 to 31), then the largest left (32) and right (33) channel.
#pragma once

#include "engine/MRelaxed.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

struct CMeterLevels
{
    static constexpr int count = 34;

    /** Audio thread: raises every level to the block's magnitude where that is larger. */
    void update (const juce::AudioBuffer<float>& block) noexcept
    {
        float left = 0.0f, right = 0.0f;
        const int channels = std::min (block.getNumChannels(), 32);
        for (int c = 0; c < channels; ++c)
        {
            const float magnitude = block.getMagnitude (c, 0, block.getNumSamples());
            raise (c, magnitude);
            float& side = c % 2 == 0 ? left : right;
            side = std::max (side, magnitude);
        }
        raise (32, left);
        raise (33, right);
    }

    float get (int index) const noexcept
    {
        return index >= 0 && index < count ? qsp::relaxedLoad (levels[index]) : 0.0f;
    }

    void reset() noexcept
    {
        for (auto& level : levels)
            qsp::relaxedStore (level, 0.0f);
    }

    // Shared with the editor's timer without a lock: a lost update loses one peak.
    float levels[count] {};

private:
    void raise (int index, float magnitude) noexcept
    {
        if (magnitude > qsp::relaxedLoad (levels[index]))
            qsp::relaxedStore (levels[index], magnitude);
    }
};
