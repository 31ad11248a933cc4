/*
 * For each frame, process reads both lines, writes each input plus the other line's output back,
 * and crossfades dry and delayed signal. prepare sizes the lines for the sample rate; configure
 * sets the oscillator rates and the targets that the depth and mix ramps approach frame by frame.
 */
#include "effects/MChorus.h"

#include <cmath>

namespace
{
constexpr int kRampSteps = 441;

int32_t lineLength (double sampleRate)
{
    return static_cast<int32_t> (std::floor (0.1 * sampleRate));
}
} // namespace

MChorus::MChorus()
{
    depth.reset (kRampSteps);
    mix.reset (kRampSteps);
    line1.setLength (lineLength (48000.0));
    line2.setLength (lineLength (48000.0));
}

void MChorus::prepare (double sampleRate)
{
    line1.setLength (lineLength (sampleRate));
    line2.setLength (lineLength (sampleRate));
    for (auto* oscillator : { &oscillator1, &oscillator2 })
        oscillator->setSampleRate (static_cast<float> (sampleRate));
    oscillator1.setFrequency (0.7f);
    oscillator2.setFrequency (0.9f);
}

void MChorus::configure (float frequency, float newDepth, float newMix) noexcept
{
    oscillator1.setFrequency (frequency);
    oscillator2.setFrequency (1.2f * frequency);
    depth.setTargetValue (newDepth);
    mix.setTargetValue (newMix);
}

void MChorus::process (float& left, float& right) noexcept
{
    const float g = depth.getNextValue();
    const float s1 = oscillator1.next();
    const float s2 = oscillator2.next();
    // The delay counts samples, not seconds: as s1 swings from -1 to 1, g = 1 gives 101.002 to
    // 301.002. The 1.01 keeps the modulated part from going negative.
    const float delay1 = base * 200.0f + (s1 + 1.01f) * g * 100.0f + 0.002f;
    const float delay2 = base * 220.0f + (s2 + 1.01f) * g * 100.0f + 0.0015f;

    // Both reads come before the writes because read measures its delay back from the next write.
    const float m1 = line1.read (delay1);
    const float m2 = line2.read (delay2);
    line1.write (left + feedback * m2);
    line2.write (right + feedback * m1);

    const float k = mix.getNextValue();
    left = (1.0f - k) * left + k * m1;
    right = (1.0f - k) * right + k * m2;
}
