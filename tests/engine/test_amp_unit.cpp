// The amp unit: clipping curve, gain stage, drive mix, and the convolution stage
// with its built-in impulse response.
#include "effects/MAmpUnit.h"
#include "effects/MBuiltInImpulseResponse.h"
#include "support/QspTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

namespace
{
TEST (ClippingCurve, HasTheDiodeEquationsKnownValues)
{
    const auto& t = MAmpUnit::clippingCurve();
    struct Point
    {
        size_t index;
        float value, tolerance;
    };
    for (const auto& p : { Point { 5000, 0.0f, 0.0f }, Point { 6000, 0.11652f, 5e-6f }, Point { 7000, 0.13593f, 5e-6f },
                           Point { 10000, 0.16073039f, 2e-8f } })
        EXPECT_NEAR (t[p.index], p.value, p.tolerance) << "index " << p.index;

    // The difference across two steps gives the slope at 0, 1 / (1 + 0.02 / 0.026) = 0.5652, which
    // expectedGain uses as well.
    EXPECT_NEAR ((t[5001] - t[4999]) / 0.002f, 0.5652f, 1e-4f);
    for (size_t k = 0; k < t.size(); ++k)
        ASSERT_EQ (t[t.size() - 1 - k], -t[k]) << "odd at " << k;
    for (size_t k = 1; k < t.size(); ++k)
        ASSERT_GT (t[k], t[k - 1]) << "rising at " << k;
}

TEST (BuiltInImpulseResponse, HasItsOnsetPeakAndEnd)
{
    const int16_t* h = MBuiltInImpulseResponse::samples;
    const int16_t onset[] = { -139, -210, -317, -506, -774, -1082, -1194, -892, -236,
                              758, 2630, 5831, 10439, 16241, 22687, 28669, 32364 };
    for (size_t n = 0; n < std::size (onset); ++n)
        EXPECT_EQ (h[n], onset[n]) << n;
    for (size_t n = 17; n < MBuiltInImpulseResponse::length; ++n)
        ASSERT_LT (std::abs (h[n]), 32364) << "peak is at 16, not " << n;
    EXPECT_NE (h[4273], 0);
    for (size_t n = 4274; n < MBuiltInImpulseResponse::length; ++n)
        ASSERT_EQ (h[n], 0) << n;
}

TEST (BuiltInImpulseResponse, FollowsTheCabinetMagnitudeResponse)
{
    std::vector<float> h (MBuiltInImpulseResponse::length);
    for (size_t n = 0; n < h.size(); ++n)
        h[n] = MBuiltInImpulseResponse::samples[n] * MBuiltInImpulseResponse::unit;

    struct Point
    {
        double hz, db;
    };
    for (const auto& p : { Point { 50, 8 }, Point { 100, 21 }, Point { 200, 27 }, Point { 500, 22 }, Point { 1000, 20 },
                           Point { 2000, 11 }, Point { 3000, 19 }, Point { 5000, 2 }, Point { 8000, 0 }, Point { 12000, -18 },
                           Point { 16000, -29 }, Point { 20000, -53 } })
        EXPECT_NEAR (qsptest::magnitudeDb (h, p.hz, 44100.0), p.db, 1.0) << p.hz << " Hz";
}

// The output at n must already hold response entry n, so a delay of one sample would fail at the
// onset. Where n passes the response's length the expected value is 0, which also catches a tail
// that repeats.
TEST (ConvolutionStage, ImpulseGivesTheScaledResponseWithoutLatency)
{
    auto unit = std::make_unique<MAmpUnit>();
    for (size_t n = 0; n < 6000; ++n)
    {
        float x = n == 0 ? 1.0f : 0.0f;
        unit->processConvolution (x);
        const float h = n < MBuiltInImpulseResponse::length ? MBuiltInImpulseResponse::samples[n] * MBuiltInImpulseResponse::unit : 0.0f;
        ASSERT_NEAR (x, 0.054f * h, 1e-6f) << "sample " << n;
    }
}

TEST (ConvolutionStage, RunsEqualSingleSamplesToRounding)
{
    const auto input = qsptest::noise (20000, 21);
    auto single = std::make_unique<MAmpUnit>();
    auto blocks = std::make_unique<MAmpUnit>();

    std::vector<float> a = input, b = input;
    for (auto& v : a)
        single->processConvolution (v);
    // One cycle of runs covers 4874 samples, so later cycles place the block boundaries elsewhere.
    // After four cycles 504 samples remain, and the last run is cut from 512 to 275.
    const int runs[] = { 1, 100, 128, 512, 4096, 37 };
    for (size_t start = 0, r = 0; start < b.size(); ++r)
    {
        const int n = std::min (runs[r % std::size (runs)], static_cast<int> (b.size() - start));
        blocks->processConvolution (b.data() + start, n);
        start += static_cast<size_t> (n);
    }
    for (size_t n = 0; n < a.size(); ++n)
        ASSERT_NEAR (a[n], b[n], 1e-5f) << n;
}

// Turns the in-place call into one that returns its result. It processes a single sample and waits
// for no ramp, so tests that need settled values skip the start themselves.
float processDriveSettled (MAmpUnit& unit, float x)
{
    unit.processDrive (x);
    return x;
}

TEST (DriveStage, MixZeroPassesTheInputExactly)
{
    MAmpUnit unit;
    unit.setDrive (1.0f, 48000.0);
    unit.setMixTarget (0.0f);
    for (float x : qsptest::noise (5000, 22, 100.0f))
        ASSERT_EQ (processDriveSettled (unit, x), x);
}

TEST (DriveStage, GainZeroAtFullMixOutputsZero)
{
    MAmpUnit unit;
    unit.setGainTarget (0.0f);
    const auto input = qsptest::noise (2000, 23);
    for (size_t n = 0; n < input.size(); ++n)
    {
        const float y = processDriveSettled (unit, input[n]);
        if (n >= 440) // the mix ramp reaches 1 on its 441st step
        {
            ASSERT_EQ (y, 0.0f) << n;
        }
    }
}

// The curve's end value 0.16073039 times the output scale 6.2215986 is 1, and the final factor
// 0.38 makes that the largest wet output. The first 440 samples are left out because they still
// carry some of the dry input, which can be far larger.
TEST (DriveStage, HugeInputsStayWithinTheClampBound)
{
    MAmpUnit unit;
    unit.setDrive (1.0f, 44100.0);
    const auto input = qsptest::noise (20000, 24, 1.0e6f);
    for (size_t n = 0; n < input.size(); ++n)
    {
        const float y = processDriveSettled (unit, input[n]);
        if (n >= 440)
        {
            ASSERT_LE (std::fabs (y), 0.38f) << n;
        }
    }
}

struct DriveSetting
{
    float drive, gain, mix;
};

class DriveSettings : public ::testing::TestWithParam<DriveSetting>
{
};

TEST_P (DriveSettings, ZerosGiveExactZerosOnceTheStateDecays)
{
    // Flushing denormals lets the decaying filter state reach exact 0 rather than linger at tiny
    // values.
    const juce::ScopedNoDenormals noDenormals; // as in the plug-in's audio thread
    const auto [drive, gain, mix] = GetParam();
    MAmpUnit unit;
    unit.setDrive (drive, 44100.0);
    unit.setGainTarget (gain);
    unit.setMixTarget (mix);
    for (float x : qsptest::noise (4410, 25))
        processDriveSettled (unit, x);

    // Counts zeros in a row and starts over at any other value, so a single zero crossing does not
    // pass for silence. The limit of 400000 samples is about 9 seconds at 44100 Hz.
    int silentRun = 0;
    for (int n = 0; n < 400000 && silentRun < 1000; ++n)
        silentRun = processDriveSettled (unit, 0.0f) == 0.0f ? silentRun + 1 : 0;
    EXPECT_EQ (silentRun, 1000);
}

/** The small-signal gain at hz: the op-amp stage's H(s), the linear interpolation
    to 8 times the rate, the anti-alias low-pass at the base Nyquist frequency, then
    ×1.5 before and the curve's slope at 0, the output scale and 0.38 after. */
double expectedGain (double drive, double gain, double hz, double rate)
{
    // r1 falls from 1004700 at drive 0 to 4700 at drive 1, which raises the stage's upper bound 1
    // + r2 / r1 from about 2 to 214.
    const double r1 = 4700.0 + (1.0 - drive) * 1.0e6, r2 = 1.0e6, c1 = 0.047e-6, c2 = 10.0e-12;
    const std::complex<double> s (0.0, 2.0 * std::numbers::pi * hz);
    const double p = c1 * r1 + c1 * r2 + c2 * r2, q = c1 * r1 + c2 * r2, r = c1 * c2 * r1 * r2;
    const double stage = std::abs ((1.0 + p * s + r * s * s) / (1.0 + q * s + r * s * s));

    // At 1000 Hz and a rate of 44100 Hz, interpolation is about 0.998 and lowPass about 0.999, so
    // the stage and the fixed factors dominate the result.
    const double x = std::numbers::pi * hz / rate;
    const double interpolation = std::pow (std::sin (x) / x, 2.0);
    const double lowPass = 1.0 / std::hypot (1.0, std::tan (x / 8.0) / std::tan (std::numbers::pi / 16.0));
    const double slope = 1.0 / (1.0 + 0.02 / 0.026);
    return gain * 1.5 * stage * interpolation * lowPass * slope * 6.2215986 * 0.38;
}

struct WetSetting
{
    float drive, gain;
};

void PrintTo (const WetSetting& s, std::ostream* os)
{
    *os << "drive " << s.drive << ", gain " << s.gain;
}

class WetSettings : public ::testing::TestWithParam<WetSetting>
{
};

// The amplitude is divided by the largest gain ahead of the curve, so the settled peak there is at
// most 0.005, five table steps: drive 1 and gain 1 give 0.005 / (1.5 * 213.8), about 0.0000156.
TEST_P (WetSettings, SmallSignalGainIsThatOfTheOpAmpStage)
{
    const auto [drive, gain] = GetParam();
    constexpr double rate = 44100.0, hz = 1000.0;
    MAmpUnit unit;
    unit.setDrive (drive, rate);
    unit.setGainTarget (gain);

    // Large enough for the curve lookup's resolution, small enough for its slope.
    const double amplitude = 0.005 / (1.5 * gain * (1.0 + 1.0e6 / (4700.0 + (1.0 - drive) * 1.0e6)));
    std::vector<float> output (44100 * 2);
    for (size_t n = 0; n < output.size(); ++n)
        output[n] = processDriveSettled (unit, static_cast<float> (amplitude * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (n) / rate)));
    // Drops the first second, which holds the mix ramp and the filters' start. The second left is
    // exactly 1000 periods of the sine, so no partial period disturbs the measurement.
    output.erase (output.begin(), output.begin() + 44100);
    // A sine of amplitude A correlates to A * 44100 / 2 over these samples, so 2 / 44100 turns the
    // magnitude back into an amplitude before the division by the input's.
    const double measured = std::pow (10.0, qsptest::magnitudeDb (output, hz, rate) / 20.0) * 2.0 / 44100.0 / amplitude;
    EXPECT_NEAR (measured / expectedGain (drive, gain, hz, rate), 1.0, 0.005) << "drive " << drive;
}

void PrintTo (const DriveSetting& s, std::ostream* os)
{
    *os << "drive " << s.drive << ", gain " << s.gain << ", mix " << s.mix;
}

INSTANTIATE_TEST_SUITE_P (Settings, DriveSettings,
                          ::testing::Values (DriveSetting { 0.0f, 1.0f, 1.0f }, DriveSetting { 0.5f, 1.0f, 1.0f },
                                             DriveSetting { 0.9f, 0.5f, 1.0f }, DriveSetting { 1.0f, 1.0f, 1.0f },
                                             DriveSetting { 1.0f, 1.0f, 0.5f }));

INSTANTIATE_TEST_SUITE_P (Settings, WetSettings,
                          ::testing::Values (WetSetting { 0.0f, 1.0f }, WetSetting { 0.5f, 1.0f }, WetSetting { 0.9f, 0.5f },
                                             WetSetting { 1.0f, 1.0f }));

TEST (DriveStage, SampleRateChangeRecomputesASettledDrive)
{
    MAmpUnit settled, fresh;
    for (int i = 0; i < 500; ++i)
        settled.setDrive (0.7f, 44100.0);
    // Only the rate differs from the calls before, so a setDrive that returned early on an
    // unchanged drive would keep the 44100 Hz state and differ from the fresh unit.
    settled.setDrive (0.7f, 96000.0);
    fresh.setDrive (0.7f, 96000.0);

    for (float x : qsptest::noise (2000, 26))
        ASSERT_EQ (processDriveSettled (settled, x), processDriveSettled (fresh, x));
}
} // namespace
