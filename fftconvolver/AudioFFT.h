// Real-input FFT of power-of-two length with its inverse. Samples and spectra
// are floats; every step in between runs in double precision.
//
// fft:  re[k] + i im[k] = sum over n of x[n] e^(-2 pi i k n / N), k = 0 … N/2 (unscaled),
//       with im[0] = im[N/2] = 0.
// ifft: the inverse of fft, scaled by 1/N, from the half spectrum (the rest is
//       implied by conjugate symmetry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiofft
{
class FFTAbstract
{
public:
    virtual ~FFTAbstract() = default;
    virtual void init (size_t size) = 0;
    virtual void fft (const float* data, float* re, float* im) = 0;
    virtual void ifft (float* data, const float* re, const float* im) = 0;
};

/** N reals are transformed as N/2 complex values by radix-4 passes (one radix-2
    pass first when N/2 is not a power of four), then the spectra of the even and
    odd samples are separated. */
class R4Fft final : public FFTAbstract
{
public:
    /** Prepares tables for length N (a power of two, at least 4). Any other length,
        0 included, leaves the transform empty: fft and ifft then do nothing. */
    void init (size_t newSize) override;
    void fft (const float* data, float* re, float* im) override;
    void ifft (float* data, const float* re, const float* im) override;

    size_t getSize() const noexcept { return size; }

private:
    template <bool inverse>
    void complexTransform() noexcept;

    size_t size = 0;
    std::vector<uint32_t> swapPairs;  // bit-reversal permutation as index pairs (i < j)
    std::vector<double> stageTwiddles; // per radix-4 pass: w^k, w^2k, w^3k for each k, as (re, im)
    std::vector<double> splitTwiddles; // e^(-i pi k / (N/2)) for k = 0 … N/4, as (re, im)
    std::vector<double> work;          // N/2 complex values, interleaved
};
} // namespace audiofft
