// Second-order low- or high-pass filter (RBJ cookbook design, direct form I).
#pragma once

#include <cstdint>

class MBiquad
{
public:
    enum class Kind : int32_t
    {
        lowPass = 0,
        highPass = 1
    };

    /** New coefficients; the state is kept. A cutoff at or above Nyquist is taken
        just below it, where the design still gives a stable filter. */
    void design (Kind kind, float cutoffHz, float q, double sampleRate) noexcept;

    float process (float x) noexcept
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // normalised by a0
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
};
