// Uniformly partitioned overlap-add convolution without latency: every call
// transforms the partly filled input block again, so each call, down to one
// sample, returns the exact linear convolution up to its last sample.
#pragma once

#include "fftconvolver/AudioFFT.h"
#include "fftconvolver/Buffer.h"

#include <cstddef>
#include <vector>

namespace fftconvolver
{
/** Samples of the response past the last one of at least this magnitude are ignored. */
inline constexpr float kSilenceThreshold = 1.0e-6f;

/** Length of the response without its trailing samples below kSilenceThreshold. */
size_t significantLength (const float* ir, size_t length) noexcept;

class Convolver
{
public:
    Convolver() = default;
    virtual ~Convolver() = default;
    Convolver (const Convolver&) = delete;
    Convolver& operator= (const Convolver&) = delete;

    /** Partitions the response into blocks of the next power of two of blockSize.
        Returns false for a block size of 0. A response without significant samples
        leaves the convolver empty; it then outputs zeros. Allocates. */
    bool init (size_t blockSize, const float* ir, size_t irLength);

    /** Convolves length samples; output may be the same array as input. */
    void process (const float* input, float* output, size_t length) noexcept;

    void reset();

private:
    size_t blockSize = 0;
    size_t segmentSize = 0;
    size_t segmentCount = 0;
    size_t complexSize = 0;
    std::vector<ComplexSpectrum> inputSpectra; // ring of the last segmentCount input blocks
    std::vector<ComplexSpectrum> irSpectra;
    Buffer<float> fftBuffer;
    audiofft::R4Fft fft;
    ComplexSpectrum accumulated; // older partitions' share of the current block
    ComplexSpectrum product;
    Buffer<float> overlap;
    size_t current = 0;
    Buffer<float> inputBuffer;
    size_t inputFill = 0;
};
} // namespace fftconvolver
