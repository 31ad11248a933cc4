// Designs the built-in impulse response: a fixed 17-sample onset rising to the
// peak, then a tail chosen so that the magnitude response follows the cabinet-like
// target below. Method: a minimum-phase start from the target magnitude;
// alternating projections between "has the target magnitude" and "has the onset,
// ends at kLastIndex and stays below the peak"; then, because those projections
// weigh errors by their size and so leave the quiet top octave rough, L-BFGS on
// the squared dB error of every bin; finally noise-shaped quantisation to 16 bits
// (the rounding error is pushed towards low frequencies, where the response is
// 20 dB up).
//
// Usage: qsp_irdesign <output .cpp>
#include "effects/MBuiltInImpulseResponse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace
{
using Complex = std::complex<double>;

constexpr double kSampleRate = 44100.0;
constexpr size_t kLength = MBuiltInImpulseResponse::length;
constexpr size_t kLastIndex = 4273; // last non-zero sample
// The transform needs a power of two here. Bins lie 44100 / 16384 = 2.69 Hz apart, and the samples
// after kLastIndex are zero padding.
constexpr size_t kFftSize = 16384;
constexpr int kProjections = 300;
constexpr int kRefinements = 1500;
constexpr double kLowestHz = 20.0; // the dB error counts from here up

constexpr std::array<int, 17> kOnset { -139, -210, -317, -506, -774, -1082, -1194, -892, -236,
                                       758, 2630, 5831, 10439, 16241, 22687, 28669, 32364 };
constexpr double kPeak = 32364.0;
constexpr double kTailBound = 32000.0; // every later sample stays below the peak

struct Point
{
    double hz, db;
};

// Frequencies must rise strictly: targetDb takes the first point at or above the frequency and
// divides by the log ratio of neighbours.
constexpr std::array<Point, 12> kTarget { { { 50, 8 }, { 100, 21 }, { 200, 27 }, { 500, 22 }, { 1000, 20 }, { 2000, 11 },
                                            { 3000, 19 }, { 5000, 2 }, { 8000, 0 }, { 12000, -18 }, { 16000, -29 },
                                            { 20000, -53 } } };

// In-place radix-2 FFT, so the length must be a power of two. Only the inverse divides by n, so a
// forward pass followed by an inverse one gives back the input.
void transform (std::vector<Complex>& x, bool inverse)
{
    const size_t n = x.size();
    // j runs through the bit-reversed counterparts of i: for n = 8, i = 1 meets j = 4 and i = 3
    // meets j = 6. The test i < j swaps each pair once; without it the second visit would undo the
    // first.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len *= 2)
    {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / static_cast<double> (len);
        const Complex step (std::cos (angle), std::sin (angle));
        for (size_t start = 0; start < n; start += len)
        {
            Complex w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const Complex a = x[start + k];
                const Complex b = x[start + k + len / 2] * w;
                x[start + k] = a + b;
                x[start + k + len / 2] = a - b;
            }
        }
    }
    if (inverse)
        for (auto& v : x)
            v /= static_cast<double> (n);
}

/** Linear in dB over log frequency, the end slopes carried on; at most −30 dB towards DC. */
double targetDb (double hz)
{
    const double f = std::max (hz, 1.0);
    // The same formula interpolates and extrapolates: 141.4 Hz is half an octave above 100 Hz, so
    // it gives 21 + 6 / 2 = 24 dB.
    auto segment = [f] (const Point& a, const Point& b)
    { return a.db + (b.db - a.db) * std::log2 (f / a.hz) / std::log2 (b.hz / a.hz); };

    // The first slope is 13 dB per octave, so the floor takes over below about 6.6 Hz; without it
    // 1 Hz would come out near -65 dB.
    if (f <= kTarget.front().hz)
        return std::max (segment (kTarget[0], kTarget[1]), -30.0);
    for (size_t i = 1; i < kTarget.size(); ++i)
        if (f <= kTarget[i].hz)
            return segment (kTarget[i - 1], kTarget[i]);
    return segment (kTarget[kTarget.size() - 2], kTarget.back());
}

/** In units of 1/32768, over the whole FFT length. */
std::vector<double> targetMagnitude()
{
    std::vector<double> magnitude (kFftSize);
    // Mirroring the upper half keeps the spectrum even, as a real impulse response needs. Bin 0
    // has no partner and bin kFftSize / 2 is its own.
    for (size_t k = 0; k <= kFftSize / 2; ++k)
    {
        const double hz = static_cast<double> (k) * kSampleRate / static_cast<double> (kFftSize);
        magnitude[k] = 32768.0 * std::pow (10.0, targetDb (hz) / 20.0);
        if (k > 0)
            magnitude[kFftSize - k] = magnitude[k];
    }
    return magnitude;
}

/** The minimum-phase response of a magnitude, through the folded real cepstrum. */
std::vector<double> minimumPhase (const std::vector<double>& magnitude)
{
    std::vector<Complex> x (kFftSize);
    for (size_t k = 0; k < kFftSize; ++k)
        x[k] = std::log (magnitude[k]);
    transform (x, true);
    // The log magnitude is even, so its cepstrum is too. Doubling the first half and clearing the
    // second leaves the real part of its transform unchanged and turns the imaginary part into the
    // minimum phase. Entries 0 and kFftSize / 2 are their own mirrors and stay single.
    for (size_t n = 1; n < kFftSize / 2; ++n)
        x[n] *= 2.0;
    for (size_t n = kFftSize / 2 + 1; n < kFftSize; ++n)
        x[n] = 0.0;
    transform (x, false);
    for (auto& v : x)
        v = std::exp (v);
    transform (x, true);

    std::vector<double> h (kFftSize);
    for (size_t n = 0; n < kFftSize; ++n)
        h[n] = x[n].real();
    return h;
}

/** Onset fixed, nothing after kLastIndex, nothing louder than the peak. */
void constrain (std::vector<double>& h)
{
    for (size_t n = 0; n < kOnset.size(); ++n)
        h[n] = kOnset[n];
    for (size_t n = kOnset.size(); n <= kLastIndex; ++n)
        h[n] = std::clamp (h[n], -kTailBound, kTailBound);
    std::fill (h.begin() + kLastIndex + 1, h.end(), 0.0);
}

// Keeps each bin's phase and replaces its size. This disturbs the onset and the end again, so
// constrain has to follow before h is used elsewhere.
void imposeMagnitude (std::vector<double>& h, const std::vector<double>& magnitude)
{
    std::vector<Complex> x (h.begin(), h.end());
    transform (x, false);
    for (size_t k = 0; k < kFftSize; ++k)
    {
        const double m = std::abs (x[k]);
        x[k] = m > 0.0 ? x[k] * (magnitude[k] / m) : Complex (magnitude[k]);
    }
    transform (x, true);
    for (size_t n = 0; n < kFftSize; ++n)
        h[n] = x[n].real();
}

std::vector<Complex> spectrum (const std::vector<double>& h)
{
    std::vector<Complex> x (h.begin(), h.end());
    transform (x, false);
    return x;
}

/** Mean squared dB error over the bins from kLowestHz up, plus a penalty for tail
    samples beyond kTailBound; the gradient covers the free samples only. */
double dbError (const std::vector<double>& h, const std::vector<double>& targetDbs, std::vector<double>& gradient)
{
    const auto x = spectrum (h);
    // 20 * 16384 / 44100 = 7.43, so counting starts at bin 8, about 21.5 Hz, and 8193 - 8 = 8185
    // bins share the mean.
    const size_t first = static_cast<size_t> (std::ceil (kLowestHz * kFftSize / kSampleRate));
    const double bins = static_cast<double> (kFftSize / 2 + 1 - first);
    const double dbPerNeper = 20.0 / std::log (10.0);

    double error = 0.0;
    std::vector<Complex> c (kFftSize, 0.0);
    for (size_t k = first; k <= kFftSize / 2; ++k)
    {
        const double e = dbPerNeper * std::log (std::abs (x[k]) / 32768.0) - targetDbs[k];
        error += e * e / bins;
        // The derivative of ln |X[k]| by h[n] is the real part of exp (-2 pi i k n / N) / X[k].
        // With the other factors stored here, one forward transform of c sums the counted bins for
        // every n at once.
        c[k] = (2.0 * e * dbPerNeper / bins) / x[k];
    }
    transform (c, false);

    // The penalty is quadratic, so its slope starts from zero at the bound. A sample 10 over adds
    // 0.1 to the error and 0.02 to the size of its gradient term.
    constexpr double penalty = 1.0e-3;
    // The zeros left for the onset and past kLastIndex hold those samples still in refine, whose
    // directions are combinations of gradients and earlier steps. h must therefore arrive there
    // already constrained.
    gradient.assign (kFftSize, 0.0);
    for (size_t n = kOnset.size(); n <= kLastIndex; ++n)
    {
        gradient[n] = c[n].real();
        const double over = std::abs (h[n]) - kTailBound;
        if (over > 0.0)
        {
            error += penalty * over * over;
            gradient[n] += 2.0 * penalty * over * (h[n] < 0.0 ? -1.0 : 1.0);
        }
    }
    return error;
}

double dot (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t n = 0; n < a.size(); ++n)
        sum += a[n] * b[n];
    return sum;
}

/** Limited-memory BFGS with a backtracking line search. */
void refine (std::vector<double>& h, const std::vector<double>& targetDbs)
{
    constexpr size_t memory = 12;
    std::vector<std::vector<double>> steps, changes;
    std::vector<double> gradient, nextGradient, trial;
    double error = dbError (h, targetDbs, gradient);

    for (int iteration = 0; iteration < kRefinements; ++iteration)
    {
        // The direction points uphill and is subtracted below. The two loops apply an approximate
        // inverse Hessian without storing a matrix; the first must run from the newest pair to the
        // oldest and the second back again, reusing each alpha.
        std::vector<double> direction = gradient;
        std::vector<double> alpha (steps.size());
        for (size_t i = steps.size(); i-- > 0;)
        {
            alpha[i] = dot (steps[i], direction) / dot (changes[i], steps[i]);
            for (size_t n = 0; n < direction.size(); ++n)
                direction[n] -= alpha[i] * changes[i][n];
        }
        // With no history the direction gets unit length, so the first trial moves h by a distance
        // of 1.
        const double scale = steps.empty() ? 1.0 / std::sqrt (dot (gradient, gradient))
                                           : dot (steps.back(), changes.back()) / dot (changes.back(), changes.back());
        for (auto& d : direction)
            d *= scale;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const double beta = dot (changes[i], direction) / dot (changes[i], steps[i]);
            for (size_t n = 0; n < direction.size(); ++n)
                direction[n] += (alpha[i] - beta) * steps[i][n];
        }

        const double slope = dot (gradient, direction);
        double step = 1.0, nextError = 0.0;
        // Up to 31 trials halve the step from 1 down to 2^-30. A trial passes once the error has
        // dropped by at least a ten-thousandth of step times slope.
        for (int tries = 0;; ++tries)
        {
            trial = h;
            for (size_t n = 0; n < trial.size(); ++n)
                trial[n] -= step * direction[n];
            nextError = dbError (trial, targetDbs, nextGradient);
            if (nextError <= error - 1.0e-4 * step * slope || tries == 30)
                break;
            step *= 0.5;
        }
        // Written as a negation so that a NaN error also stops the search; h then keeps the last
        // accepted samples.
        if (! (nextError < error))
            break;

        std::vector<double> s (h.size()), y (h.size());
        for (size_t n = 0; n < h.size(); ++n)
        {
            s[n] = trial[n] - h[n];
            y[n] = nextGradient[n] - gradient[n];
        }
        // Storing only pairs with positive curvature keeps the next direction uphill and the
        // divisors above zero.
        if (dot (s, y) > 0.0)
        {
            steps.push_back (std::move (s));
            changes.push_back (std::move (y));
            if (steps.size() > memory)
            {
                steps.erase (steps.begin());
                changes.erase (changes.begin());
            }
        }
        // s and y need the old values, so the swaps come after them. nextGradient belongs to the
        // accepted trial, which saves the next round a dbError call.
        h.swap (trial);
        gradient.swap (nextGradient);
        error = nextError;
    }
    std::fprintf (stderr, "rms dB error after refinement: %.3f\n", std::sqrt (error));
}

/** Rounds with the error shaped by (1 + z^-1)^2, which vanishes at Nyquist. */
std::vector<int> quantise (const std::vector<double>& h)
{
    std::vector<int> q (kLength, 0);
    double e1 = 0.0, e2 = 0.0;
    for (size_t n = 0; n <= kLastIndex; ++n)
    {
        // The output is h[n] + e[n] + 2 e[n-1] + e[n-2]. With h steady at 10.4 from a clean start,
        // the outputs begin 10, 10, 11 with errors -0.4, 0.4, 0.2. The onset is whole numbers, so
        // it passes unchanged and hands no error to the tail.
        const double u = h[n] + 2.0 * e1 + e2;
        const double bound = n < kOnset.size() ? kPeak : kTailBound;
        const double limited = std::clamp (std::round (u), -bound, bound);
        q[n] = static_cast<int> (limited);
        e2 = e1;
        e1 = limited - u;
    }
    // Rounding to zero would shorten the response, so the last sample gets the smallest value of
    // its own sign.
    if (q[kLastIndex] == 0)
        q[kLastIndex] = h[kLastIndex] < 0.0 ? -1 : 1;
    return q;
}

double responseDb (const std::vector<int>& q, double hz)
{
    Complex sum = 0.0;
    const double w = -2.0 * std::numbers::pi * hz / kSampleRate;
    for (size_t n = 0; n < q.size(); ++n)
        sum += static_cast<double> (q[n]) / 32768.0 * std::polar (1.0, w * static_cast<double> (n));
    return 20.0 * std::log10 (std::abs (sum));
}

bool writeTable (const char* path, const std::vector<int>& q)
{
    std::ofstream out (path);
    out << "// Written by tools/irdesign (qsp_irdesign): regenerate rather than edit.\n"
           "#include \"effects/MBuiltInImpulseResponse.h\"\n\n"
           "const int16_t MBuiltInImpulseResponse::samples[MBuiltInImpulseResponse::length] = {\n";
    for (size_t n = 0; n < q.size(); n += 12)
    {
        out << "   ";
        for (size_t k = n; k < std::min (n + 12, q.size()); ++k)
            out << ' ' << q[k] << ',';
        out << '\n';
    }
    out << "};\n";
    return static_cast<bool> (out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: qsp_irdesign <output .cpp>\n");
        return 2;
    }

    const auto magnitude = targetMagnitude();
    std::vector<double> h = minimumPhase (magnitude);

    for (int i = 0; i < kProjections; ++i)
    {
        constrain (h);
        imposeMagnitude (h, magnitude);
    }
    // The loop ends on the target magnitude with the onset and end disturbed, and refine would not
    // restore them.
    constrain (h);

    std::vector<double> targetDbs (kFftSize);
    for (size_t k = 0; k < kFftSize; ++k)
        targetDbs[k] = 20.0 * std::log10 (magnitude[k] / 32768.0);
    refine (h, targetDbs);

    const auto q = quantise (h);
    // Measured on the rounded samples, so the printed figures include the effect of quantise.
    for (const auto& p : kTarget)
        std::fprintf (stderr, "%6.0f Hz  target %+6.1f dB  designed %+6.1f dB\n", p.hz, p.db, responseDb (q, p.hz));

    if (! writeTable (argv[1], q))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
