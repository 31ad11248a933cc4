/*
 * Supplies repeatable noise, plus a direct convolution and a single-frequency spectrum measurement
 * computed straight from their definitions in double precision. The functions share no state.
 */
#include "QspTestSignals.h"

#include <cmath>
#include <numbers>
#include <random>

namespace qsptest
{
std::vector<float> noise (size_t length, uint32_t seed, float amplitude)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> values (length);
    for (auto& v : values)
        v = distribution (generator);
    return values;
}

std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& ir)
{
    std::vector<double> output (input.size(), 0.0);
    for (size_t k = 0; k < ir.size(); ++k)
    {
        // A zero tap adds nothing, so sparse impulse responses cost only their non-zero taps.
        if (ir[k] == 0.0f)
            continue;
        const double h = ir[k];
        // Starts at k because input before sample 0 counts as silence; the tail past the input's
        // length is dropped.
        for (size_t n = k; n < input.size(); ++n)
            output[n] += h * static_cast<double> (input[n - k]);
    }
    return output;
}

double magnitudeDb (const std::vector<float>& x, double hz, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        re += x[n] * std::cos (w * static_cast<double> (n));
        im -= x[n] * std::sin (w * static_cast<double> (n));
    }
    // The sum is not divided by the length: a unit impulse reads 0 dB, and silence gives minus
    // infinity.
    return 20.0 * std::log10 (std::hypot (re, im));
}
} // namespace qsptest
