/*
 * Fills the oscillator's table with one period of a shape between -1 and 1, and turns a rate in
 * hertz into the step that tick() adds to its phase. Entry 256 closes the period at the value of
 * entry 0, because tick() interpolates towards index + 1 and reaches it from index 255. The step
 * is computed from the sample rate held at that moment, so setRate() has to follow
 * setSampleRate().
 */
#include "engine/MLFO.h"

#include <algorithm>
#include <cmath>

MLFO::MLFO()
{
    setShape (0);
    setRate (3.0f);
}

void MLFO::setShape (int shape)
{
    switch (shape)
    {
        case 0:
            for (int j = 0; j < 64; ++j)
            {
                table[j] = (float) j / 64.0f;
                table[64 + j] = (float) (64 - j) / 64.0f;
                table[128 + j] = (float) -j / 64.0f;
                table[192 + j] = (float) (j - 64) / 64.0f;
            }
            table[256] = 0.0f;
            break;
        case 1:
            for (int j = 0; j <= 256; ++j)
                table[j] = (float) std::sin ((double) j / 256.0 * 2.0 * M_PI);
            break;
        case 2:
            for (int j = 0; j < 256; ++j)
                table[j] = (float) j / 255.0f * 2.0f - 1.0f;
            table[256] = -1.0f;
            break;
        case 3:
            for (int j = 0; j < 256; ++j)
                table[j] = j < 128 ? 1.0f : -1.0f;
            table[256] = 1.0f;
            break;
        case 4:
        {
            const double e = std::exp (1.0) - 1.0;
            for (int j = 0; j < 128; ++j)
            {
                table[j] = (float) ((std::exp (j / 128.0) - 1.0) / e * 2.0 - 1.0);
                table[128 + j] = (float) ((std::exp ((128 - j) / 128.0) - 1.0) / e * 2.0 - 1.0);
            }
            table[256] = -1.0f;
            break;
        }
        default:
            break;
    }
}

void MLFO::setRate (float hz)
{
    // Rates from files and saved states may be anything; beyond half the sample
    // rate the conversion below has no defined result.
    const float nyquist = sampleRate * 0.5f;
    const float limited = std::isfinite (hz) ? std::clamp (hz, -nyquist, nyquist) : 0.0f;
    // A full period is 2^32 phase units: 3 Hz at 44100 Hz gives about 292174 per sample. Going
    // through int64_t lets a negative rate wrap and run the phase backwards.
    phaseIncrement = (uint32_t) (int64_t) (limited * 256.0f / sampleRate * 16777216.0f);
}

void MLFO::setSampleRate (float rate)
{
    sampleRate = rate > 0.0f ? rate : 44100.0f;
}
