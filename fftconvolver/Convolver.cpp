/*
 * Convolves by cutting the response into equal partitions, keeping a spectrum of each and summing
 * their products with the spectra of recent input blocks. Samples go from inputBuffer through
 * fftBuffer into the ring slot at current, on into product, and back through fftBuffer, where
 * overlap is added for the output. The ring runs backwards: the block from i blocks ago lies at
 * current + i, modulo segmentCount. Until init has taken a response with significant samples,
 * segmentCount is 0 and process writes zeros.
 */
#include "fftconvolver/Convolver.h"

#include <algorithm>
#include <cmath>

namespace fftconvolver
{
namespace
{
// The sum must not be one of the factors, since re[k] is overwritten before im[k] is computed from
// the same bins.
void multiplyAdd (ComplexSpectrum& sum, const ComplexSpectrum& a, const ComplexSpectrum& b) noexcept
{
    float* re = sum.re.data();
    float* im = sum.im.data();
    const float* ar = a.re.data();
    const float* ai = a.im.data();
    const float* br = b.re.data();
    const float* bi = b.im.data();
    for (size_t k = 0; k < sum.size; ++k)
    {
        re[k] += ar[k] * br[k] - ai[k] * bi[k];
        im[k] += ar[k] * bi[k] + ai[k] * br[k];
    }
}
} // namespace

size_t significantLength (const float* ir, size_t length) noexcept
{
    if (ir == nullptr)
        return 0;
    // The negated comparison also trims NaN, for which >= is false. The samples 0.5, 0, 1e-7
    // shorten from 3 to 1.
    while (length > 0 && ! (std::fabs (ir[length - 1]) >= kSilenceThreshold))
        --length;
    return length;
}

bool Convolver::init (size_t newBlockSize, const float* ir, size_t irLength)
{
    reset();
    if (newBlockSize == 0)
        return false;

    irLength = significantLength (ir, irLength);
    if (irLength == 0)
        return true;

    blockSize = 1;
    while (blockSize < newBlockSize)
        blockSize *= 2;
    blockSize = std::max (blockSize, size_t { 2 }); // the transform needs at least 4 points
    // A block convolved with a partition spans up to 2 * blockSize - 1 samples, so this length
    // keeps the circular convolution of the transform from wrapping round.
    segmentSize = 2 * blockSize;
    // Rounds up to count a short last partition: 1000 samples in blocks of 256 give 1255 / 256 =
    // 4, the last holding 232 samples.
    segmentCount = (irLength + blockSize - 1) / blockSize;
    complexSize = blockSize + 1;

    fft.init (segmentSize);
    fftBuffer.resize (segmentSize);

    inputSpectra.reserve (segmentCount);
    irSpectra.reserve (segmentCount);
    for (size_t i = 0; i < segmentCount; ++i)
    {
        inputSpectra.emplace_back (complexSize);

        const size_t start = i * blockSize;
        const size_t count = std::min (blockSize, irLength - start);
        fftBuffer.clear();
        std::copy (ir + start, ir + start + count, fftBuffer.data());
        ComplexSpectrum& spectrum = irSpectra.emplace_back (complexSize);
        fft.fft (fftBuffer.data(), spectrum.re.data(), spectrum.im.data());
    }

    accumulated.resize (complexSize);
    product.resize (complexSize);
    overlap.resize (blockSize);
    inputBuffer.resize (blockSize);
    inputFill = 0;
    current = 0;
    return true;
}

void Convolver::process (const float* input, float* output, size_t length) noexcept
{
    if (segmentCount == 0)
    {
        std::fill (output, output + length, 0.0f);
        return;
    }

    size_t done = 0;
    while (done < length)
    {
        const size_t pos = inputFill;
        const size_t count = std::min (length - done, blockSize - pos);

        std::copy (input + done, input + done + count, inputBuffer.data() + pos);

        std::copy (inputBuffer.data(), inputBuffer.data() + blockSize, fftBuffer.data());
        std::fill (fftBuffer.data() + blockSize, fftBuffer.data() + segmentSize, 0.0f);
        ComplexSpectrum& spectrum = inputSpectra[current];
        fft.fft (fftBuffer.data(), spectrum.re.data(), spectrum.im.data());

        // The older blocks' share stays the same while the current block fills, so it is summed
        // once at the block's start. Later calls within the block only redo the newest block's
        // product with partition 0.
        if (pos == 0)
        {
            accumulated.clear();
            for (size_t i = 1; i < segmentCount; ++i)
                multiplyAdd (accumulated, irSpectra[i], inputSpectra[(current + i) % segmentCount]);
        }

        std::copy (accumulated.re.data(), accumulated.re.data() + complexSize, product.re.data());
        std::copy (accumulated.im.data(), accumulated.im.data() + complexSize, product.im.data());
        multiplyAdd (product, spectrum, irSpectra[0]);

        fft.ifft (fftBuffer.data(), product.re.data(), product.im.data());

        for (size_t k = 0; k < count; ++k)
            output[done + k] = fftBuffer[pos + k] + overlap[pos + k];

        inputFill += count;
        if (inputFill == blockSize)
        {
            // The next block is transformed while partly filled, so its unfilled rest has to read
            // as zeros.
            inputBuffer.clear();
            inputFill = 0;
            std::copy (fftBuffer.data() + blockSize, fftBuffer.data() + segmentSize, overlap.data());
            current = (current == 0) ? segmentCount - 1 : current - 1;
        }
        done += count;
    }
}

void Convolver::reset()
{
    inputSpectra.clear();
    inputSpectra.shrink_to_fit();
    irSpectra.clear();
    irSpectra.shrink_to_fit();
    fftBuffer.resize (0);
    accumulated.resize (0);
    product.resize (0);
    overlap.resize (0);
    inputBuffer.resize (0);
    blockSize = 0;
    segmentSize = 0;
    segmentCount = 0;
    complexSize = 0;
    inputFill = 0;
    current = 0;
    fft.init (0);
}
} // namespace fftconvolver
