// The instrument's global low-frequency oscillator: a 257-entry table read with a
// 32-bit phase accumulator.
#pragma once

#include <cstdint>

class MLFO
{
public:
    MLFO();
    virtual ~MLFO() = default;

    /** 0 Triangle, 1 Sin, 2 Saw, 3 Square, 4 Exponent; other values keep the table. */
    void setShape (int shape);
    void setRate (float hz);
    void setSampleRate (float rate);
    float tick() noexcept
    {
        const uint32_t a = phase;
        phase = a + phaseIncrement;
        const float f = (float) (a & 0xFFFFFFu) * (1.0f / 16777216.0f);
        const uint32_t index = a >> 24;
        return (1.0f - f) * table[index] + f * table[index + 1];
    }

    float sampleRate = 44100.0f;
    uint32_t phase = 0;
    uint32_t phaseIncrement = 0;
    float table[257] {};
    float output = 0.0f;
};
