// Zero-latency convolution with a long response at the cost of a short one.
// The head (response samples 0 … T−1) runs in short partitions of H samples on
// every call; the first tail stage (T … 2T−1) is convolved in blocks of H and
// presented one tail block of T samples after its input; the second tail stage
// (2T onwards) is convolved once per tail block and presented two tail blocks
// later. The sum is the exact linear convolution, for any call length.
#pragma once

#include "fftconvolver/Buffer.h"
#include "fftconvolver/Convolver.h"

#include <cstddef>

namespace fftconvolver
{
class ImprovConv
{
public:
    ImprovConv() = default;
    virtual ~ImprovConv() = default;
    ImprovConv (const ImprovConv&) = delete;
    ImprovConv& operator= (const ImprovConv&) = delete;

    /** Block sizes are raised to powers of two, the tail block to at least the head
        block. Returns false when either is 0. Allocates. */
    bool init (size_t headBlockSize, size_t tailBlockSize, const float* ir, size_t irLength);

    /** Convolves length samples; output may be the same array as input. Rounding
        depends on how the samples are split into calls, the result otherwise not. */
    void process (const float* input, float* output, size_t length) noexcept;

    void reset();

protected:
    /** Convolves the completed tail block (tailBlockInput) into tailOutput. Runs at
        once on the calling thread; a subclass may run it elsewhere if awaitTail
        waits for it. */
    virtual void computeTail() noexcept;
    virtual void awaitTail() noexcept {}

private:
    size_t headBlockSize = 0;
    size_t tailBlockSize = 0;
    Convolver headConvolver;
    Convolver tail0Convolver;
    Buffer<float> tail0Output;
    Buffer<float> tail0Ready;
    Convolver tailConvolver;
    Buffer<float> tailOutput;
    Buffer<float> tailReady;
    Buffer<float> tailInput;
    size_t tailInputFill = 0;
    size_t readyPos = 0;
    Buffer<float> tailBlockInput;
};
} // namespace fftconvolver
