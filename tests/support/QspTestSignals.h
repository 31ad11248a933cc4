// Deterministic signals and reference computations shared by tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qsptest
{
/** Uniform noise in [−amplitude, amplitude), the same for the same seed. */
std::vector<float> noise (size_t length, uint32_t seed, float amplitude = 1.0f);

/** The first output.size() samples of the linear convolution of input with ir, in double. */
std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& ir);

/** Magnitude of the discrete-time Fourier transform of x at frequency hz, in dB. */
double magnitudeDb (const std::vector<float>& x, double hz, double sampleRate);
} // namespace qsptest
