/*
 * Transforms real signals of a power-of-two length to a half spectrum and back, through a complex
 * transform of half that length. init builds the swap list and twiddle tables and must come first;
 * with size zero, fft and ifft return without writing their outputs. fft packs the samples into
 * work, runs complexTransform and splits the result into size / 2 + 1 bins; ifft merges the bins,
 * runs the inverse and scales. Both directions overwrite the same work buffer, so one object can
 * serve only one call at a time.
 */
#include "fftconvolver/AudioFFT.h"

#include <cmath>
#include <numbers>

namespace audiofft
{
namespace
{
// n & (n - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 is 8. Zero would pass that test
// and is excluded separately.
bool isPowerOfTwo (size_t n) noexcept
{
    return n != 0 && (n & (n - 1)) == 0;
}

unsigned log2Of (size_t n) noexcept
{
    unsigned bits = 0;
    while ((size_t { 1 } << bits) < n)
        ++bits;
    return bits;
}
} // namespace

void R4Fft::init (size_t newSize)
{
    if (newSize == size)
        return;

    // size stays zero until the tables are complete, so an unsupported length, or an allocation
    // that throws, leaves an object whose transforms do nothing.
    size = 0;
    swapPairs.clear();
    stageTwiddles.clear();
    splitTwiddles.clear();
    work.clear();

    if (newSize < 4 || ! isPowerOfTwo (newSize))
        return;

    const size_t m = newSize / 2; // complex points
    const unsigned bits = log2Of (m);

    for (size_t i = 0; i < m; ++i)
    {
        size_t reversed = 0;
        for (unsigned b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        // Each pair is stored once and indices that reverse to themselves are skipped; swapping a
        // pair twice would undo it. For m = 8 the list is 1 with 4 and 3 with 6.
        if (i < reversed)
        {
            swapPairs.push_back (static_cast<uint32_t> (i));
            swapPairs.push_back (static_cast<uint32_t> (reversed));
        }
    }

    // A pass joins four transforms of length L into one of 4L with w = e^(-2 pi i / 4L).
    for (size_t span = (bits % 2 == 1) ? 2 : 1; span < m; span *= 4)
    {
        for (size_t k = 0; k < span; ++k)
        {
            for (size_t r = 1; r <= 3; ++r)
            {
                // Stored as w^k, w^2k, w^3k, six doubles for each k, in exactly the order in which
                // complexTransform walks through them.
                const double angle = -2.0 * std::numbers::pi * static_cast<double> (r * k) / static_cast<double> (4 * span);
                stageTwiddles.push_back (std::cos (angle));
                stageTwiddles.push_back (std::sin (angle));
            }
        }
    }

    // Going up to m / 2 is enough, since fft and ifft handle bins k and m - k together from one
    // factor.
    for (size_t k = 0; k <= m / 2; ++k)
    {
        const double angle = -std::numbers::pi * static_cast<double> (k) / static_cast<double> (m);
        splitTwiddles.push_back (std::cos (angle));
        splitTwiddles.push_back (std::sin (angle));
    }

    work.assign (newSize, 0.0);
    size = newSize;
}

// Works in place on work, as interleaved real and imaginary parts, without scaling: forward
// followed by inverse multiplies by m. The inverse uses the same tables with conjugated twiddles.
template <bool inverse>
void R4Fft::complexTransform() noexcept
{
    const size_t m = size / 2;
    double* z = work.data();

    for (size_t p = 0; p < swapPairs.size(); p += 2)
    {
        const size_t i = 2 * size_t { swapPairs[p] };
        const size_t j = 2 * size_t { swapPairs[p + 1] };
        std::swap (z[i], z[j]);
        std::swap (z[i + 1], z[j + 1]);
    }

    size_t span = 1;
    // Passes of four only cover powers of four, so an odd log2 needs one pass of two first. m = 8
    // runs this and then span 2; m = 16 skips it and runs spans 1 and 4. init chooses its first
    // span by the same rule, and the two must agree.
    if (log2Of (m) % 2 == 1)
    {
        for (size_t n = 0; n < 2 * m; n += 4)
        {
            const double ar = z[n], ai = z[n + 1], br = z[n + 2], bi = z[n + 3];
            z[n] = ar + br;
            z[n + 1] = ai + bi;
            z[n + 2] = ar - br;
            z[n + 3] = ai - bi;
        }
        span = 2;
    }

    // In bit-reversed order the four quarters of a group hold the transforms of
    // the samples with indices 0, 2, 1 and 3 modulo 4.
    const double* twiddle = stageTwiddles.data();
    for (; span < m; span *= 4)
    {
        for (size_t k = 0; k < span; ++k, twiddle += 6)
        {
            const double w1r = twiddle[0], w2r = twiddle[2], w3r = twiddle[4];
            const double w1i = inverse ? -twiddle[1] : twiddle[1];
            const double w2i = inverse ? -twiddle[3] : twiddle[3];
            const double w3i = inverse ? -twiddle[5] : twiddle[5];

            for (size_t group = 0; group < m; group += 4 * span)
            {
                double* q0 = z + 2 * (group + k);
                double* q1 = q0 + 2 * span;
                double* q2 = q1 + 2 * span;
                double* q3 = q2 + 2 * span;

                const double b0r = q0[0], b0i = q0[1];
                // Because of that order, q2 goes with w1 and q1 with w2.
                const double b1r = q2[0] * w1r - q2[1] * w1i, b1i = q2[0] * w1i + q2[1] * w1r;
                const double b2r = q1[0] * w2r - q1[1] * w2i, b2i = q1[0] * w2i + q1[1] * w2r;
                const double b3r = q3[0] * w3r - q3[1] * w3i, b3i = q3[0] * w3i + q3[1] * w3r;

                const double t0r = b0r + b2r, t0i = b0i + b2i;
                const double t1r = b0r - b2r, t1i = b0i - b2i;
                const double t2r = b1r + b3r, t2i = b1i + b3i;
                const double t3r = b1r - b3r, t3i = b1i - b3i;

                // Forward: X1 = t1 - i t3, X3 = t1 + i t3; the inverse swaps them.
                const double s = inverse ? -1.0 : 1.0;
                q0[0] = t0r + t2r;
                q0[1] = t0i + t2i;
                q1[0] = t1r + s * t3i;
                q1[1] = t1i - s * t3r;
                q2[0] = t0r - t2r;
                q2[1] = t0i - t2i;
                q3[0] = t1r - s * t3i;
                q3[1] = t1i + s * t3r;
            }
        }
    }
}

void R4Fft::fft (const float* data, float* re, float* im)
{
    if (size == 0)
        return;

    const size_t m = size / 2;
    double* z = work.data();
    // Even samples become real parts and odd samples imaginary parts of m complex points.
    for (size_t n = 0; n < size; ++n)
        z[n] = data[n];

    complexTransform<false>();

    // Z = E + i O holds the transforms of the even (E) and odd (O) samples:
    // X[k] = E[k] + w^k O[k] and X[m-k] = conj (E[k] - w^k O[k]).
    re[0] = static_cast<float> (z[0] + z[1]);
    // Bins 0 and m of a real signal have no imaginary part. For the samples 1, 2, 3, 4, z[0] is 4
    // and z[1] is 6, giving 10 and -2.
    im[0] = 0.0f;
    re[m] = static_cast<float> (z[0] - z[1]);
    im[m] = 0.0f;

    // At k = m / 2 both halves of the body write the same bin, with values that agree up to
    // rounding.
    for (size_t k = 1; k <= m / 2; ++k)
    {
        const double ar = z[2 * k], ai = z[2 * k + 1];
        const double br = z[2 * (m - k)], bi = -z[2 * (m - k) + 1];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double or_ = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
        const double wr = splitTwiddles[2 * k], wi = splitTwiddles[2 * k + 1];
        const double pr = wr * or_ - wi * oi, pi = wr * oi + wi * or_;

        re[k] = static_cast<float> (er + pr);
        im[k] = static_cast<float> (ei + pi);
        re[m - k] = static_cast<float> (er - pr);
        im[m - k] = static_cast<float> (pi - ei);
    }
}

void R4Fft::ifft (float* data, const float* re, const float* im)
{
    if (size == 0)
        return;

    const size_t m = size / 2;
    double* z = work.data();

    // E[k] = (X[k] + conj X[m-k]) / 2, O[k] = (X[k] - conj X[m-k]) conj(w^k) / 2, Z = E + i O.
    {
        // im[0] and im[m] are ignored. Bins 10 and -2 give back 4 and 6, the sums of the even and
        // odd samples.
        const double x0 = re[0], xm = re[m];
        z[0] = 0.5 * (x0 + xm);
        z[1] = 0.5 * (x0 - xm);
    }
    for (size_t k = 1; k <= m / 2; ++k)
    {
        const double ar = re[k], ai = im[k];
        const double br = re[m - k], bi = -static_cast<double> (im[m - k]);
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double dr = 0.5 * (ar - br), di = 0.5 * (ai - bi);
        const double wr = splitTwiddles[2 * k], wi = -splitTwiddles[2 * k + 1];
        const double or_ = dr * wr - di * wi, oi = dr * wi + di * wr;

        // E and O belong to real samples, so their values at m - k are the conjugates of those at
        // k, and one calculation fills both points.
        z[2 * k] = er - oi;
        z[2 * k + 1] = ei + or_;
        z[2 * (m - k)] = er + oi;
        z[2 * (m - k) + 1] = or_ - ei;
    }

    complexTransform<true>();

    // This is 1 / m, which cancels the growth of the two unscaled transforms, so fft followed by
    // ifft returns the input up to rounding.
    const double scale = 2.0 / static_cast<double> (size);
    for (size_t n = 0; n < size; ++n)
        data[n] = static_cast<float> (z[n] * scale);
}
} // namespace audiofft
