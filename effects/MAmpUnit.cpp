/*
 * Shapes one audio channel through two independent stages. The drive path splits each sample into
 * eight linearly interpolated sub-samples, passes them through a second-order gain filter, a
 * clipping table and a first-order low-pass, and mixes the last result with the dry input.
 * setDrive supplies that filter's coefficients and steps the drive ramp, while processDrive steps
 * the gain and mix ramps itself. The convolution path scales a run, convolves it in place and
 * scales it again.
 */
#include "effects/MAmpUnit.h"

#include "effects/MBuiltInImpulseResponse.h"

#include <cmath>
#include <numbers>

namespace
{
// Steps, not time: the mix ramp moves once per sample, so it takes 10 ms at 44.1 kHz; the gain
// ramp moves eight times per sample and ends after about 55 samples; the drive ramp moves once per
// setDrive call.
constexpr int kRampSteps = 441;
constexpr size_t kHeadBlock = 128;
constexpr size_t kTailBlock = 4096;
constexpr float kConvolutionInputGain = 0.02f;
constexpr float kConvolutionOutputGain = 2.7f;

/** Newton's method from above: the curve's equation is convex for y > 0. */
double solveDiode (double x)
{
    constexpr double a = 0.02, b = 0.026;
    if (x == 0.0)
        return 0.0;
    const double target = std::fabs (x);
    // Neither term of the sum can exceed target, so both bounds lie at or above the root. For x =
    // 5 the start is about 0.1616 and the root about 0.1607.
    double y = std::min (target, b * std::asinh (target / a));
    for (int i = 0; i < 100; ++i)
    {
        const double step = (y + a * std::sinh (y / b) - target) / (1.0 + (a / b) * std::cosh (y / b));
        y -= step;
        if (std::fabs (step) < 1e-15)
            break;
    }
    return x < 0.0 ? -y : y;
}
} // namespace

const std::array<float, MAmpUnit::curveSize>& MAmpUnit::clippingCurve()
{
    static const std::array<float, curveSize> table = []
    {
        std::array<float, curveSize> t {};
        for (size_t k = 0; k < curveSize; ++k)
            t[k] = static_cast<float> (solveDiode ((static_cast<double> (k) - 5000.0) / 1000.0));
        return t;
    }();
    return table;
}

MAmpUnit::MAmpUnit() : curve (clippingCurve().data())
{
    driveRamp.reset (kRampSteps);
    gainRamp.reset (kRampSteps);
    mixRamp.reset (kRampSteps);

    // Starting at 0.99 makes the first step towards 0.9 differ from lastDrive, so setDrive
    // computes coefficients instead of returning early.
    driveRamp.setCurrentAndTargetValue (lastDrive);
    setDrive (0.9f, 44100.0);

    // The mix starts fully dry and fades to wet. The resets above must come first, because a ramp
    // without steps jumps to its target.
    gainRamp.setCurrentAndTargetValue (0.0f);
    gainRamp.setTargetValue (1.0f);
    mixRamp.setCurrentAndTargetValue (0.0f);
    mixRamp.setTargetValue (1.0f);

    designAntiAlias();

    impulseResponse.resize (MBuiltInImpulseResponse::length);
    for (size_t n = 0; n < MBuiltInImpulseResponse::length; ++n)
        impulseResponse[n] = static_cast<float> (MBuiltInImpulseResponse::samples[n]) * MBuiltInImpulseResponse::unit;
    const size_t length = fftconvolver::significantLength (impulseResponse.data(), impulseResponse.size());
    convolver.init (kHeadBlock, kTailBlock, impulseResponse.data(), length);
}

void MAmpUnit::setDrive (float drive, double sampleRate)
{
    driveRamp.setTargetValue (drive);
    const float v = driveRamp.getNextValue();
    const float rate = static_cast<float> (sampleRate);
    // The rate check keeps the coefficients right after a sample-rate change even
    // when the ramp has long settled.
    if (v == lastDrive && rate == unitSampleRate)
        return;

    unitSampleRate = rate;
    lastDrive = v;

    // Drive 0.9 gives 104,700 and drive 1 gives 4,700; the smaller r1 raises the mid-band gain
    // from about 10 to about 200.
    const float r1 = 4700.0f + (1.0f - drive) * 1000000.0f;
    constexpr double r2 = 1000000.0, c1 = 0.047e-6, c2 = 10.0e-12;
    // Bilinear-transform factor, taken at the oversampled rate because the filter runs once per
    // sub-sample.
    const double k = 2.0 * oversampling * sampleRate;
    const double p = c1 * r1 + c1 * r2 + c2 * r2;
    const double q = c1 * r1 + c2 * r2;
    const double r = c1 * c2 * r1 * r2;

    b0 = static_cast<float> (1.0 + p * k + r * k * k);
    b1 = static_cast<float> (2.0 - 2.0 * r * k * k);
    b2 = static_cast<float> (1.0 - p * k + r * k * k);
    a0 = static_cast<float> (1.0 + q * k + r * k * k);
    a1 = static_cast<float> (2.0 - 2.0 * r * k * k);
    a2 = static_cast<float> (1.0 - q * k + r * k * k);
}

void MAmpUnit::prepare() noexcept
{
    designAntiAlias();
    x1 = x2 = y1 = y2 = 0.0f;
}

void MAmpUnit::designAntiAlias() noexcept
{
    // Cutoff at the base rate's Nyquist frequency: fc / fs = 1 / (2 × oversampling).
    const double cutoff = unitSampleRate / 2.0;
    const double rate = static_cast<double> (oversampling) * unitSampleRate;
    // The rate cancels out, leaving tan(pi / 16): g is about 5.03, aaB0 0.166 and aaA1 -0.668, for
    // unity gain at DC.
    const double g = 1.0 / std::tan (std::numbers::pi * cutoff / rate);
    aaB0 = static_cast<float> (1.0 / (1.0 + g));
    aaB1 = aaB0;
    aaA1 = static_cast<float> ((1.0 - g) / (1.0 + g));
}

float MAmpUnit::lookUpCurve (float y) const noexcept
{
    // fmin/fmax also send NaN to a bound, so the index stays inside the table.
    const float t = std::fmin (std::fmax (y, -4.5f), 4.5f) * 1000.0f + 5000.0f;
    // t lies between 500 and 9500, so truncation equals floor and entries i - 1 to i + 2 exist.
    const int i = static_cast<int> (t);
    const float f = t - static_cast<float> (i);
    // The interpolator smooths and need not pass through the table's points, so exact hits bypass
    // it.
    if (f == 0.0f)
        return curve[i];

    // 4-point, 3rd-order optimal-2x interpolation in z-form.
    const float z = f - 0.5f;
    const float even1 = curve[i + 1] + curve[i], odd1 = curve[i + 1] - curve[i];
    const float even2 = curve[i + 2] + curve[i - 1], odd2 = curve[i + 2] - curve[i - 1];
    const float c0 = even1 * 0.45868972f + even2 * 0.04131402f;
    const float c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
    const float c2 = even2 * 0.24614027f - even1 * 0.246185f;
    const float c3 = odd2 * 0.10174986f - odd1 * 0.36030924f;
    return ((c3 * z + c2) * z + c1) * z + c0;
}

void MAmpUnit::processDrive (float& sample) noexcept
{
    const float x = sample;
    const float step = (x - previousInput) / static_cast<float> (oversampling);
    float w = 0.0f;

    for (int n = 1; n <= oversampling; ++n)
    {
        const float u = previousInput + step * static_cast<float> (n);
        const float v = gainRamp.getNextValue() * 1.5f * u;
        const float y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;

        const float s = lookUpCurve (y);
        w = aaB0 * s + aaB1 * aaS1 - aaA1 * aaW1;
        aaS1 = s;
        aaW1 = w;
    }
    previousInput = x;

    // Decimation keeps the last sub-sample.
    const float wet = w * outputScale;
    const float m = mixRamp.getNextValue();
    sample = (1.0f - m) * x + m * wet * 0.38f;
}

void MAmpUnit::processConvolution (float& sample) noexcept
{
    processConvolution (&sample, 1);
}

void MAmpUnit::processConvolution (float* samples, int numSamples) noexcept
{
    // A negative count would become a huge size_t in the convolver call.
    if (numSamples <= 0)
        return;
    for (int n = 0; n < numSamples; ++n)
        samples[n] *= kConvolutionInputGain;
    convolver.process (samples, samples, static_cast<size_t> (numSamples));
    for (int n = 0; n < numSamples; ++n)
        samples[n] *= kConvolutionOutputGain;
}
