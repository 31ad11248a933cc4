/*
 * Folds each block into running totals, summing energy and sample count over the bus's channels so
 * that rms weighs them all alike.
 */
#include "BusLevels.h"

#include <cmath>

void BusLevels::add (const float* const* output, int frames, std::int64_t start)
{
    for (const int channel : channelIndices)
    {
        const float* data = output[channel];
        double sum = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            const float magnitude = std::abs (data[i]);
            peakMagnitude = std::max (peakMagnitude, (double) magnitude);
            sum += (double) data[i] * (double) data[i];
            if (magnitude >= fullScale)
            {
                // Channels are read one after another, so a later channel can clip at an earlier
                // frame.
                if (firstClipped < 0 || start + i < firstClipped)
                    firstClipped = start + i;
                ++clipped;
            }
        }
        energy += sum;
        samples += frames;
    }
}

double BusLevels::rms() const
{
    return samples > 0 ? std::sqrt (energy / (double) samples) : 0.0;
}
