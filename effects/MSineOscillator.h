// Sine oscillator with a float phase in radians.
#pragma once

#include <cmath>
#include <numbers>

class MSineOscillator
{
public:
    void setSampleRate (float rate) noexcept
    {
        sampleRate = rate;
        updateIncrement();
    }

    void setFrequency (float hz) noexcept
    {
        frequency = hz;
        updateIncrement();
    }

    /** sin (phase), then the phase advances by one increment. */
    float next() noexcept
    {
        const float value = std::sin (phase);
        phase += increment;
        if (phase >= twoPi)
            phase -= twoPi;
        // Frequencies far outside the host range (from instrument files) must not
        // leave the phase where float steps of 2 pi no longer bring it back.
        if (! (phase >= 0.0f && phase < twoPi))
            phase = std::isfinite (phase) ? std::fmod (std::fmod (phase, twoPi) + twoPi, twoPi) : 0.0f;
        return value;
    }

private:
    static constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

    void updateIncrement() noexcept { increment = twoPi * frequency / sampleRate; }

    float frequency = 440.0f;
    float phase = 0.0f;
    float sampleRate = 44100.0f;
    float increment = twoPi * 440.0f / 44100.0f;
};
