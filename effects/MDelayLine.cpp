/*
 * Keeps the last length values in a ring: write stores at the write index and advances it, and
 * read looks back from that index.
 */
#include "effects/MDelayLine.h"

#include <algorithm>
#include <cmath>

void MDelayLine::setLength (int32_t newLength)
{
    // At least 1, since write takes the index modulo length.
    length = std::max (newLength, int32_t { 1 });
    buffer.resize (static_cast<size_t> (length));
}

float MDelayLine::read (float delay) const noexcept
{
    const float size = static_cast<float> (length);
    float p = static_cast<float> (writeIndex) - delay;
    if (p < 0.0f)
        p += size;
    // Adding size to a tiny negative p can round to exactly size, which is index 0.
    if (p >= size)
        p -= size;
    // Delays beyond the line (or NaN) from out-of-range settings wrap without looping.
    if (! (p >= 0.0f && p < size))
    {
        p = std::fmod (p, size);
        if (p < 0.0f)
            p += size;
        if (! (p >= 0.0f && p < size))
            p = 0.0f;
    }

    // With length 4800, write index 10 and delay 100.5, p is 4709.5: halfway between samples 4709
    // and 4710.
    const int32_t i = std::min (static_cast<int32_t> (p), length - 1);
    const float f = p - static_cast<float> (i);
    const float a = buffer[static_cast<size_t> (i)];
    if (std::fabs (f) < 0x1p-23f)
        return a;
    const int32_t j = i + 1 == length ? 0 : i + 1;
    return a + (buffer[static_cast<size_t> (j)] - a) * f;
}

void MDelayLine::write (float value) noexcept
{
    // setLength keeps the index, which may lie beyond a shorter line.
    writeIndex %= length;
    buffer[static_cast<size_t> (writeIndex)] = value;
    writeIndex = (writeIndex + 1) % length;
}
