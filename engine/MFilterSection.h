// One biquad section of the instrument's master filter (Audio EQ Cookbook forms).
#pragma once

struct MFilterCoefficients
{
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // normalised by a0

    enum class Kind { lowPass, highPass };
    static MFilterCoefficients design (Kind kind, double cutoffHz, double sampleRate, double q);
};

struct MFilterSection
{
    MFilterCoefficients coefficients;
    float y1 = 0, y2 = 0, x1 = 0, x2 = 0;

    float process (float x0) noexcept
    {
        const auto& c = coefficients;
        const float y = c.b0 * x0 + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y;
        return y;
    }
};
