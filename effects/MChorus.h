// Two modulated delay lines with cross feedback: the left line is fed back into
// the right one and vice versa.
#pragma once

#include "effects/MDelayLine.h"
#include "effects/MSineOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

class MChorus
{
public:
    /** Allocates the lines (0.1 s at 48 kHz until prepare). */
    MChorus();

    /** Reallocates the lines to 0.1 s and resets the oscillators to 0.7 and 0.9 Hz. */
    void prepare (double sampleRate);

    /** Rates: frequency and 1.2 × frequency. */
    void configure (float frequency, float depth, float mix) noexcept;

    void process (float& left, float& right) noexcept;

private:
    static constexpr float base = 0.5f;
    static constexpr float feedback = 0.45f;

    juce::SmoothedValue<float> depth { 0.5f };
    juce::SmoothedValue<float> mix { 0.5f };
    MSineOscillator oscillator1, oscillator2;
    MDelayLine line1, line2;
};
