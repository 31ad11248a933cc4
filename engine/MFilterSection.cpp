#include "engine/MFilterSection.h"

#include <algorithm>
#include <cmath>

MFilterCoefficients MFilterCoefficients::design (Kind kind, double cutoffHz, double sampleRate, double q)
{
    // A cutoff at or above half the sample rate (20 kHz at 22,050 Hz) has no digital
    // counterpart: its poles would lie outside the unit circle. It is held just below.
    cutoffHz = std::min (cutoffHz, 0.49 * sampleRate);
    const double w0 = 2.0 * M_PI * cutoffHz / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    double b0, b1;
    if (kind == Kind::lowPass)
    {
        b0 = (1.0 - cosW0) / 2.0;
        b1 = 1.0 - cosW0;
    }
    else
    {
        b0 = (1.0 + cosW0) / 2.0;
        b1 = -(1.0 + cosW0);
    }

    MFilterCoefficients c;
    c.b0 = (float) (b0 / a0);
    c.b1 = (float) (b1 / a0);
    c.b2 = (float) (b0 / a0);
    c.a1 = (float) (-2.0 * cosW0 / a0);
    c.a2 = (float) ((1.0 - alpha) / a0);
    return c;
}
