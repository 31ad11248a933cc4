// Circular delay line read at fractional delays with linear interpolation.
#pragma once

#include "fftconvolver/Buffer.h"

#include <cstdint>

class MDelayLine
{
public:
    /** Reallocates to length samples (at least 1), all zero; the write index stays. */
    void setLength (int32_t newLength);

    /** The value written delay samples before the next write. */
    float read (float delay) const noexcept;
    void write (float value) noexcept;

private:
    int32_t writeIndex = 0;
    int32_t length = 0;
    fftconvolver::Buffer<float> buffer;
};
