// Two delay lines with feedback; the echoes pass a 12 kHz low-pass and a 150 Hz
// high-pass on their way out (the feedback path takes them unfiltered).
#pragma once

#include "effects/MBiquad.h"
#include "fftconvolver/Buffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

class MStereoDelay
{
public:
    /** Allocates both buffers. */
    MStereoDelay();

    /** Channel 0 left, 1 right. A time above qsp::limits::maxDelaySeconds (or NaN)
        is ignored; the length is time × rate, limited to 0 … delayBufferFrames (0
        and 1 both delay by one sample). */
    void setTime (int channel, float seconds, double sampleRate) noexcept;
    void setFeedback (float amount) noexcept { feedback = amount; }
    void setMixTarget (float target) noexcept { mix.setTargetValue (target); }

    /** Clears the lines, sets the mix ramp to 0.01 s and re-designs the filters. */
    void prepare (double sampleRate) noexcept;

    void process (float& left, float& right) noexcept;

private:
    std::array<int32_t, 2> writePosition {};
    std::array<int32_t, 2> length {};
    float feedback = 0.0f;
    juce::SmoothedValue<float> mix { 1.0f };
    std::array<fftconvolver::Buffer<float>, 2> buffer;
    std::array<MBiquad, 2> highPass, lowPass;
};
