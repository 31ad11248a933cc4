/*
 * Turns a cutoff, a q and a sample rate into the five coefficients that process uses, computed in
 * double and divided by a0 so that process itself needs no division.
 */
#include "effects/MBiquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void MBiquad::design (Kind kind, float cutoffHz, float q, double sampleRate) noexcept
{
    const double hz = std::min (static_cast<double> (cutoffHz), 0.49 * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * hz / sampleRate;
    const double cosW0 = std::cos (w0);
    // q must be above zero: it divides here, and a positive alpha keeps a2 below 1.
    const double alpha = std::sin (w0) / (2.0 * q);

    const double a0 = 1.0 + alpha;
    const double b1Raw = kind == Kind::lowPass ? 1.0 - cosW0 : -(1.0 + cosW0);
    const double b0Raw = kind == Kind::lowPass ? (1.0 - cosW0) / 2.0 : (1.0 + cosW0) / 2.0;

    b0 = static_cast<float> (b0Raw / a0);
    b1 = static_cast<float> (b1Raw / a0);
    b2 = b0;
    a1 = static_cast<float> (-2.0 * cosW0 / a0);
    a2 = static_cast<float> ((1.0 - alpha) / a0);
}
