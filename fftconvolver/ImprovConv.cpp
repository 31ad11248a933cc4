/*
 * Splits the response at T and 2T, T being tailBlockSize, and adds up the outputs of three
 * convolvers. The head answers at once, while each tail stage works on input collected in
 * tailInput and writes to an output buffer that is swapped with a ready buffer at a tail block's
 * end. Stages the response is too short for keep empty buffers, and process tests those sizes to
 * skip them. tailInputFill and readyPos advance together and return to 0 at each tail block's end.
 */
#include "fftconvolver/ImprovConv.h"

#include <algorithm>

namespace fftconvolver
{
namespace
{
size_t nextPowerOfTwo (size_t n) noexcept
{
    size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

bool ImprovConv::init (size_t newHeadBlockSize, size_t newTailBlockSize, const float* ir, size_t irLength)
{
    reset();
    if (newHeadBlockSize == 0 || newTailBlockSize == 0)
        return false;

    irLength = significantLength (ir, irLength);
    if (irLength == 0)
        return true;

    headBlockSize = nextPowerOfTwo (newHeadBlockSize);
    // Two powers of two with the tail at least the head make T a multiple of H, so head blocks end
    // exactly on the tail block's edge.
    tailBlockSize = std::max (nextPowerOfTwo (newTailBlockSize), headBlockSize);
    const size_t tail = tailBlockSize;

    headConvolver.init (headBlockSize, ir, std::min (tail, irLength));

    if (irLength > tail)
    {
        tail0Convolver.init (headBlockSize, ir + tail, std::min (tail, irLength - tail));
        tail0Output.resize (tail);
        tail0Ready.resize (tail);
    }

    if (irLength > 2 * tail)
    {
        tailConvolver.init (tail, ir + 2 * tail, irLength - 2 * tail);
        tailOutput.resize (tail);
        tailReady.resize (tail);
        tailBlockInput.resize (tail);
    }

    if (irLength > tail)
        tailInput.resize (tail);

    tailInputFill = 0;
    readyPos = 0;
    return true;
}

void ImprovConv::process (const float* input, float* output, size_t length) noexcept
{
    // Covers a response of at most T samples as well as an empty one, for which the head convolver
    // writes zeros.
    if (tailInput.size() == 0)
    {
        headConvolver.process (input, output, length);
        return;
    }

    // Chunks end where the head convolver completes a block, so the head sees the
    // same calls as with the whole run, and each chunk's input is kept before the
    // output (possibly the same array) is written.
    size_t done = 0;
    while (done < length)
    {
        // With H = 64 and tailInputFill = 100, at most 64 - 36 = 28 samples are taken, which ends
        // the chunk at 128.
        const size_t count = std::min (length - done, headBlockSize - tailInputFill % headBlockSize);

        std::copy (input + done, input + done + count, tailInput.data() + tailInputFill);
        headConvolver.process (input + done, output + done, count);

        if (tail0Ready.size() > 0)
            for (size_t k = 0; k < count; ++k)
                output[done + k] += tail0Ready[readyPos + k];
        if (tailReady.size() > 0)
            for (size_t k = 0; k < count; ++k)
                output[done + k] += tailReady[readyPos + k];
        readyPos += count;
        tailInputFill += count;

        if (tail0Ready.size() > 0 && tailInputFill % headBlockSize == 0)
        {
            // With H = 64 and a fill of 128, samples 64 to 127 are convolved into the same
            // positions of tail0Output, so the buffer is complete when the tail block is.
            const size_t start = tailInputFill - headBlockSize;
            tail0Convolver.process (tailInput.data() + start, tail0Output.data() + start, headBlockSize);
            if (tailInputFill == tailBlockSize)
                tail0Output.swap (tail0Ready);
        }

        if (tailReady.size() > 0 && tailInputFill == tailBlockSize)
        {
            // The order matters: the result swapped in belongs to the previous tail block, which
            // gives the delay of 2T, and must be finished first. The input is copied because
            // tailInput is refilled from the next chunk on, while computeTail may still be running
            // in a subclass.
            awaitTail();
            tailOutput.swap (tailReady);
            std::copy (tailInput.data(), tailInput.data() + tailBlockSize, tailBlockInput.data());
            computeTail();
        }

        if (tailInputFill == tailBlockSize)
        {
            tailInputFill = 0;
            readyPos = 0;
        }
        done += count;
    }
}

void ImprovConv::computeTail() noexcept
{
    tailConvolver.process (tailBlockInput.data(), tailOutput.data(), tailBlockSize);
}

void ImprovConv::reset()
{
    headConvolver.reset();
    tail0Convolver.reset();
    tailConvolver.reset();
    tail0Output.resize (0);
    tail0Ready.resize (0);
    tailOutput.resize (0);
    tailReady.resize (0);
    tailInput.resize (0);
    tailBlockInput.resize (0);
    headBlockSize = 0;
    tailBlockSize = 0;
    tailInputFill = 0;
    readyPos = 0;
}
} // namespace fftconvolver
