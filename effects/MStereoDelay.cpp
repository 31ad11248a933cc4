/*
 * Runs a left and a right echo line sample by sample and blends the filtered echo with the dry
 * input. setTime turns seconds into a line length in frames, and process walks one position per
 * channel round that length. prepare leaves the lengths as they are, so after a change of sample
 * rate setTime has to run again.
 */
#include "effects/MStereoDelay.h"

#include "platform/QspLimits.h"

#include <cmath>

MStereoDelay::MStereoDelay()
{
    mix.reset (441);
    for (auto& b : buffer)
        b.resize (qsp::limits::delayBufferFrames);
}

void MStereoDelay::setTime (int channel, float seconds, double sampleRate) noexcept
{
    if (! (seconds <= qsp::limits::maxDelaySeconds))
        return;
    constexpr int32_t bufferFrames = qsp::limits::delayBufferFrames;
    const float frames = seconds * static_cast<float> (sampleRate);
    // The bounds are tested in float, before the cast, because converting a float that int32_t
    // can't hold is undefined. 0.5 s at 48000 Hz gives 24000 frames.
    length[static_cast<size_t> (channel)] = frames <= 0.0f                                 ? 0
                                            : frames >= static_cast<float> (bufferFrames) ? bufferFrames
                                                                                           : static_cast<int32_t> (frames);
}

void MStereoDelay::prepare (double sampleRate) noexcept
{
    for (auto& b : buffer)
        b.clear();
    writePosition = {};

    mix.reset (static_cast<int> (std::floor (0.01 * sampleRate)));

    const float q = 1.0f / std::sqrt (2.0f);
    for (size_t c = 0; c < 2; ++c)
    {
        highPass[c].design (MBiquad::Kind::highPass, 150.0f, q, sampleRate);
        lowPass[c].design (MBiquad::Kind::lowPass, 12000.0f, q, sampleRate);
    }
}

void MStereoDelay::process (float& left, float& right) noexcept
{
    const float dryLeft = left, dryRight = right;
    const float delayedLeft = buffer[0][static_cast<size_t> (writePosition[0])];
    const float delayedRight = buffer[1][static_cast<size_t> (writePosition[1])];
    // Each place is read before it is overwritten, so the echo heard now went in one full length
    // of samples ago.
    buffer[0][static_cast<size_t> (writePosition[0])] = delayedLeft * feedback + dryLeft;
    buffer[1][static_cast<size_t> (writePosition[1])] = delayedRight * feedback + dryRight;
    ++writePosition[0];
    ++writePosition[1];

    const float m = mix.getNextValue();
    const float wetLeft = highPass[0].process (lowPass[0].process (delayedLeft));
    const float wetRight = highPass[1].process (lowPass[1].process (delayedRight));
    left = (1.0f - m) * dryLeft + m * wetLeft;
    right = (1.0f - m) * dryRight + m * wetRight;

    // ">=" also wraps a position left beyond a length that just shrank.
    for (size_t c = 0; c < 2; ++c)
        if (writePosition[c] >= length[c])
            writePosition[c] = 0;
}
