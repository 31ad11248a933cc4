// The effect rack: stage switching, the block form, the reverb send rule, the
// delay's lengths, feedback and filters, the chorus delays and the mix ramps.
#include "effects/MEffectRack.h"
#include "support/QspTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

namespace
{
// Drives an effect rack with seeded noise or single impulses and compares what comes out with a
// second rack, with stages built by hand, or with a formula. The helpers hold stereo audio as two
// vectors and process it in place, so a test copies its input before a run whenever it needs the
// original again. A rack is prepared with a sample rate, given a tempo where note divisions
// matter, then configured from a settings block, and only then fed. Delay lines, ramps and
// oscillators live on inside a rack between runs, so comparisons start from racks with the same
// history.
struct Stereo
{
    // Both channels must have the same length: the helpers take the frame count from the left one
    // and index the right one with it.
    std::vector<float> left, right;
};

// The right channel's seed is 1000 higher, so the two channels carry different noise and a swap or
// a mix-up of channels shows in the comparison.
Stereo noisePair (size_t frames, uint32_t seed, float amplitude = 0.5f)
{
    return { qsptest::noise (frames, seed, amplitude), qsptest::noise (frames, seed + 1000, amplitude) };
}

// Needs at < frames; the index is not checked. Both channels get the impulse, so one run measures
// both.
Stereo impulsePair (size_t frames, size_t at = 0)
{
    Stereo s { std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f) };
    s.left[at] = s.right[at] = 1.0f;
    return s;
}

// The rack is prepared but not configured: the caller still has to pass it a settings block.
std::unique_ptr<MEffectRack> preparedRack (double rate)
{
    auto rack = std::make_unique<MEffectRack>();
    rack->prepare (rate);
    return rack;
}

void runPerSample (MEffectRack& rack, Stereo& s)
{
    for (size_t n = 0; n < s.left.size(); ++n)
        rack.processSample (s.left[n], s.right[n]);
}

/** Runs of changing lengths, some shorter and some longer than the convolver's blocks. */
void runInBlocks (MEffectRack& rack, Stereo& s)
{
    // One cycle is 5315 frames. A 5000-frame input takes the first six runs, 4874 frames in total,
    // and then 126 of the last 441.
    static constexpr int runs[] = { 512, 1, 100, 128, 37, 4096, 441 };
    size_t start = 0;
    for (size_t r = 0; start < s.left.size(); ++r)
    {
        // The last run is cut to what is left, as the rack would otherwise write past the end of
        // both vectors.
        const int n = std::min (runs[r % std::size (runs)], static_cast<int> (s.left.size() - start));
        rack.processBlock (s.left.data() + start, s.right.data() + start, n);
        start += static_cast<size_t> (n);
    }
}

// One bit per stage, so a set of stages is a sum or a mask: allStages & ~convolution is 31 − 2 =
// 29.
enum Stage : unsigned
{
    distortion = 1,
    convolution = 2,
    delay = 4,
    chorus = 8,
    reverb = 16,
    allStages = 31
};

/** A block with the given stages on and settings in their host ranges. */
MInstrumentParams paramsWith (unsigned stages)
{
    // The braces give the fields not set below their initial values instead of indeterminate ones.
    // Tests then change single fields, such as the note divisions or the reverb send.
    MInstrumentParams p {};
    p.distortionOn = (stages & distortion) != 0;
    p.distortionDrive = 0.8f;
    p.distortionGain = 0.7f;
    p.distortionMix = 0.6f;
    p.convolutionOn = (stages & convolution) != 0;
    p.delayOn = (stages & delay) != 0;
    p.delayTimeSec = 0.01f;
    p.delayFeedback = 0.5f;
    p.delayMix = 0.4f;
    p.chorusOn = (stages & chorus) != 0;
    p.chorusFrequency = 0.5f;
    p.chorusMod = 0.3f;
    p.chorusMix = 0.5f;
    p.reverbOn = (stages & reverb) != 0;
    p.reverbSize = 0.5f;
    p.reverbDamping = 0.4f;
    p.reverbWidth = 0.9f;
    p.reverbMix = 0.3f;
    return p;
}

// GoogleTest appends this name to the test's own, so within a suite it must be unique and hold
// only letters, digits and underscores.
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The constraint keeps this template to types with a name member. Unconstrained, it would also be
// chosen for other types of this namespace and fail to compile. Without a printer GoogleTest shows
// a case as raw bytes.
template <typename Case>
    requires requires (const Case& c) { c.name; }
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Stricter than ==, which takes −0.0 for 0.0, and yet a NaN matches a NaN with the same bits. The
// sizes are compared first, so memcmp stays within both vectors.
bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (EffectRack, EverythingOffPassesTheSamplesUntouched)
{
    // Peaks of 2 would reveal a clipper; the denormal and the infinity below would reveal flushing
    // to zero or a limiter. Ordinary noise at half scale could come through such steps unchanged.
    auto input = noisePair (5000, 1, 2.0f);
    input.left[10] = std::numeric_limits<float>::denorm_min();
    input.right[20] = -std::numeric_limits<float>::infinity();

    // The second round first fills the delay lines and the reverb, so a tail that leaked out after
    // switching off would break the comparison.
    for (bool wasOn : { false, true })
    {
        auto rack = preparedRack (44100.0);
        if (wasOn)
        {
            auto p = paramsWith (allStages);
            rack->configure (p);
            auto warmUp = noisePair (3000, 2);
            runInBlocks (*rack, warmUp);
        }
        auto off = paramsWith (0);
        rack->configure (off);

        // The same rack takes both copies one after the other, which also shows that the first
        // pass leaves nothing behind for the second.
        auto perSample = input, inBlocks = input;
        runPerSample (*rack, perSample);
        runInBlocks (*rack, inBlocks);
        EXPECT_TRUE (bitIdentical (perSample.left, input.left) && bitIdentical (perSample.right, input.right)) << wasOn;
        EXPECT_TRUE (bitIdentical (inBlocks.left, input.left) && bitIdentical (inBlocks.right, input.right)) << wasOn;
    }
}

struct BlockCase
{
    const char* name;
    unsigned stages;
    bool exact; // false: the convolution's rounding depends on the call lengths
};

class BlockForm : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P (BlockForm, MatchesTheSampleForm)
{
    const auto [name, stages, exact] = GetParam();
    // One block serves both racks, and configure may write to it: the second rack gets whatever
    // the first has left there.
    auto p = paramsWith (stages);
    auto a = preparedRack (48000.0), b = preparedRack (48000.0);
    a->configure (p);
    b->configure (p);

    // 20000 frames are three full cycles of run lengths (15945 frames) plus 4055 more, so each
    // length occurs at least three times and at different offsets into the signal.
    auto perSample = noisePair (20000, 3), inBlocks = perSample;
    runPerSample (*a, perSample);
    runInBlocks (*b, inBlocks);

    if (exact)
    {
        EXPECT_TRUE (bitIdentical (perSample.left, inBlocks.left));
        EXPECT_TRUE (bitIdentical (perSample.right, inBlocks.right));
    }
    else
    {
        // ASSERT stops at the first frame that differs; the later ones would only repeat the news,
        // as state carries a difference forward.
        for (size_t n = 0; n < perSample.left.size(); ++n)
        {
            ASSERT_NEAR (perSample.left[n], inBlocks.left[n], 1e-5f) << n;
            ASSERT_NEAR (perSample.right[n], inBlocks.right[n], 1e-5f) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Stages, BlockForm,
                          ::testing::Values (BlockCase { "Distortion", distortion, true }, BlockCase { "Delay", delay, true },
                                             BlockCase { "Chorus", chorus, true }, BlockCase { "Reverb", reverb, true },
                                             BlockCase { "AllButConvolution", allStages & ~convolution, true },
                                             BlockCase { "Convolution", convolution, false },
                                             BlockCase { "AllFive", allStages, false }),
                          caseName<BlockCase>);

struct SendCase
{
    const char* name;
    int32_t reverbOn;
    float reverbSend;
    bool reverbRuns;
    juce::Reverb::Parameters expected; // block afterwards and reverb settings (dry = 1 − wet)
};

class ReverbSend : public ::testing::TestWithParam<SendCase>
{
};

// Two things are checked: what configure writes back into the caller's block, and that the sound
// matches a juce::Reverb with those same settings bit for bit.
TEST_P (ReverbSend, SwitchesTheReverbOnAndRewritesTheBlock)
{
    const auto& c = GetParam();
    // No stage is on, so the reverb is the only one that can change the samples, and only through
    // the two fields set next.
    auto p = paramsWith (0);
    p.reverbOn = c.reverbOn;
    p.reverbSend = c.reverbSend;
    auto rack = preparedRack (44100.0);
    rack->configure (p);

    EXPECT_EQ (p.reverbSize, c.expected.roomSize);
    EXPECT_EQ (p.reverbDamping, c.expected.damping);
    EXPECT_EQ (p.reverbMix, c.expected.wetLevel);
    EXPECT_EQ (p.reverbWidth, c.expected.width);

    auto output = noisePair (8000, 4);
    // If the reverb is not to run, this copy stays as it is and the comparison below demands an
    // untouched signal.
    auto expected = output;
    runPerSample (*rack, output);
    if (c.reverbRuns)
    {
        juce::Reverb reference;
        reference.setSampleRate (44100.0);
        auto settings = c.expected;
        // The case table leaves the dry level at 0 and it is worked out here: a wet level of 0.3
        // gives a dry level of 0.7.
        settings.dryLevel = 1.0f - settings.wetLevel;
        settings.freezeMode = 0.0f;
        reference.setParameters (settings);
        reference.processStereo (expected.left.data(), expected.right.data(), static_cast<int> (expected.left.size()));
    }
    EXPECT_TRUE (bitIdentical (output.left, expected.left));
    EXPECT_TRUE (bitIdentical (output.right, expected.right));
}

// The initialisers follow the order of juce::Reverb::Parameters: room size, damping, wet, dry,
// width, freeze. In the first case the send becomes the wet level and size, damping and width take
// fixed values; in the other two the block keeps the values from paramsWith.
INSTANTIATE_TEST_SUITE_P (
    Cases, ReverbSend,
    ::testing::Values (SendCase { "SendSwitchesItOn", 0, 0.3f, true, { 0.6f, 1.0f, 0.3f, 0.0f, 0.7f, 0.0f } },
                       SendCase { "ReverbOnKeepsItsSettings", 1, 0.3f, true, { 0.5f, 0.4f, 0.3f, 0.0f, 0.9f, 0.0f } },
                       SendCase { "NoSendStaysOff", 0, 0.0f, false, { 0.5f, 0.4f, 0.3f, 0.0f, 0.9f, 0.0f } }),
    caseName<SendCase>);

// At the default mix of 1 only the delayed signal is heard, so the frames before the first echo
// must be exactly zero.
MInstrumentParams delayOnly (float timeSec, float feedback, float mix = 1.0f)
{
    auto p = paramsWith (delay);
    p.delayTimeSec = timeSec;
    p.delayFeedback = feedback;
    p.delayMix = mix;
    return p;
}

/** The rack's answer to an impulse at frame 0 (left channel). */
std::vector<float> delayImpulseResponse (double rate, float timeSec, float feedback, size_t frames)
{
    auto rack = preparedRack (rate);
    auto p = delayOnly (timeSec, feedback);
    rack->configure (p);
    auto s = impulsePair (frames);
    runPerSample (*rack, s);
    return s.left;
}

struct EchoCase
{
    const char* name;
    double rate;
    float timeSec;
    // The expected delay in frames, rate × timeSec: 44100 × 0.01 = 441. A time of zero still gives
    // 1.
    int32_t length;
    float feedback;
};

class DelayEcho : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P (DelayEcho, ImpulseReappearsAfterTheLengthAndFadesByTheFeedback)
{
    const auto [name, rate, timeSec, length, feedback] = GetParam();
    // Room for at least four passes and, for short lengths, for the filters to ring out: 480 gives
    // 3920 frames, with the eighth pass at 3840.
    const size_t frames = static_cast<size_t> (length) * 4 + 2000;
    // Feedback 0 leaves one pass, which is the response of the filters alone and the building
    // block for the repeated signal.
    const auto single = delayImpulseResponse (rate, timeSec, 0.0f, frames);
    const auto repeated = delayImpulseResponse (rate, timeSec, feedback, frames);

    for (size_t n = 0; n < static_cast<size_t> (length); ++n)
        ASSERT_EQ (single[n], 0.0f) << "before the echo at " << n;
    EXPECT_NE (single[static_cast<size_t> (length)], 0.0f);

    // Each further pass is the first echo again, one length later and scaled once more.
    for (size_t n = 0; n < frames; ++n)
    {
        // At length 480 and feedback 0.5, frame 1000 expects single[1000] + 0.5 × single[520] +
        // 0.25 × single[40]. The sum holds only if the filters stay outside the feedback loop;
        // inside it, each pass would be filtered once more. The inner loop ends because the length
        // is at least 1.
        double expected = 0.0, gain = 1.0;
        for (size_t shift = 0; shift <= n; shift += static_cast<size_t> (length), gain *= feedback)
            expected += gain * single[n - shift];
        ASSERT_NEAR (repeated[n], expected, 1e-5) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths, DelayEcho,
                          ::testing::Values (EchoCase { "TenMsAt48k", 48000.0, 0.01f, 480, 0.5f },
                                             EchoCase { "TenMsAt44k1", 44100.0, 0.01f, 441, 0.9f },
                                             EchoCase { "EighthSecondAt96k", 96000.0, 0.125f, 12000, 0.25f },
                                             EchoCase { "ZeroIsOneSample", 48000.0, 0.0f, 1, 0.5f }),
                          caseName<EchoCase>);

TEST (DelayEcho, WetPathIsLowPassedAt12kHzAndHighPassedAt150Hz)
{
    constexpr double rate = 48000.0;
    // The first 480 frames are silence. Cutting them leaves one second of the filters' response,
    // long enough to resolve the low frequencies.
    const auto response = delayImpulseResponse (rate, 0.01f, 0.0f, 480 + 48000);
    const std::vector<float> wet (response.begin() + 480, response.end());

    // −3.01 dB is half power, the level at each cutoff. At 40 Hz a second-order slope gives 40 ×
    // log10 (150 / 40), about 23 dB down. At 20 kHz the bilinear transform's warping steepens the
    // low-pass: 40 × log10 (tan 75° / tan 45°) is about 22.9 dB.
    struct Point
    {
        double hz, db, tolerance;
    };
    for (const auto& p : { Point { 150.0, -3.01, 0.05 }, Point { 12000.0, -3.01, 0.05 }, Point { 1000.0, 0.0, 0.05 },
                           Point { 3000.0, 0.0, 0.05 }, Point { 40.0, -23.0, 0.2 }, Point { 20000.0, -22.9, 0.3 } })
        EXPECT_NEAR (qsptest::magnitudeDb (wet, p.hz, rate), p.db, p.tolerance) << p.hz << " Hz";
}

// Below 24.5 kHz the 12 kHz low-pass would sit at or above Nyquist, where its
// design has a pole outside the unit circle; it is taken just below Nyquist.
TEST (DelayEcho, StaysStableWhereTheLowPassCutoffPassesNyquist)
{
    // Nyquist is 11025, 8000 and 4000 Hz here, each below the 12 kHz cutoff.
    for (double rate : { 22050.0, 16000.0, 8000.0 })
    {
        const auto response = delayImpulseResponse (rate, 0.01f, 0.0f, static_cast<size_t> (rate));
        for (float v : response)
            ASSERT_TRUE (std::isfinite (v)) << rate;
        // Finite samples alone would not prove stability: a pole just outside the unit circle
        // grows slowly, one just inside rings for long. After a second the response has to be
        // practically gone.
        EXPECT_LT (std::fabs (response.back()), 1e-6f) << rate;
    }
}

// A sync index of 0 or one outside the table makes that channel use timeSec. The cases take 1 as a
// whole note, 3 as a quarter and 8 as a half triplet. beatUnit is the note value of one beat.
struct TempoStep
{
    float tempoBpm;
    int32_t beatUnit;
    int32_t syncLeft, syncRight;
    float timeSec;
};

struct LengthCase
{
    const char* name;
    double rate;
    std::vector<TempoStep> steps; // configured in turn
    size_t left, right;           // frames of the first echo afterwards
};

// Returns the size if there is no such sample, so a missing echo gives an index that matches no
// expected length.
size_t firstNonZero (const std::vector<float>& x)
{
    for (size_t n = 0; n < x.size(); ++n)
        if (x[n] != 0.0f)
            return n;
    return x.size();
}

class DelayLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (DelayLength, FollowsTheTimeOrTheNoteDivision)
{
    const auto& c = GetParam();
    auto rack = preparedRack (c.rate);
    // The steps go to one rack in turn, so a time that is turned down leaves the length of the
    // step before it in force.
    for (const auto& step : c.steps)
    {
        rack->setTempo (step.tempoBpm, step.beatUnit);
        auto p = delayOnly (step.timeSec, 0.0f);
        p.delaySyncLeft = step.syncLeft;
        p.delaySyncRight = step.syncRight;
        rack->configure (p);
    }
    // The impulse sits at frame 0, so the index of the first echo is the length itself. The ten
    // extra frames keep the expected index inside the buffer.
    auto s = impulsePair (std::max (c.left, c.right) + 10);
    rack->processBlock (s.left.data(), s.right.data(), static_cast<int> (s.left.size()));
    EXPECT_EQ (firstNonZero (s.left), c.left);
    EXPECT_EQ (firstNonZero (s.right), c.right);
}

// At 120 BPM a beat lasts 0.5 s. With eighth-note beats a quarter is two of them, 1 s or 48000
// frames, and a whole note eight, 192000. At 10 BPM a whole note would be 24 s and is refused, so
// the left side stays at 24000. Eight seconds are still accepted, but at 384 kHz the result is
// held to 1536000 frames, which is 4 s.
INSTANTIATE_TEST_SUITE_P (
    Cases, DelayLength,
    ::testing::Values (
        LengthCase { "QuarterAndHalfTripletAt120", 48000.0, { { 120.0f, 4, 3, 8, 1.0f } }, 24000, 32000 },
        LengthCase { "UseTime", 44100.0, { { 120.0f, 4, 0, 0, 0.25f } }, 11025, 11025 },
        LengthCase { "EighthNoteBeats", 48000.0, { { 120.0f, 8, 3, 1, 1.0f } }, 48000, 192000 },
        LengthCase { "NoTempoOrBadIndexUseTime", 48000.0, { { 0.0f, 4, 3, 14, 0.1f } }, 4800, 4800 },
        LengthCase { "TwentyFourSecondsAreIgnored", 48000.0, { { 120.0f, 4, 3, 0, 0.5f }, { 10.0f, 4, 1, 0, 0.2f } }, 24000, 9600 },
        LengthCase { "OverEightSecondsIgnored", 48000.0, { { 120.0f, 4, 0, 0, 0.5f }, { 120.0f, 4, 0, 0, 8.5f } }, 24000, 24000 },
        LengthCase { "LimitedToTheBuffer", 384000.0, { { 120.0f, 4, 0, 0, 8.0f } }, 1536000, 1536000 }),
    caseName<LengthCase>);

// One sample to look at, `after` frames behind the impulse. A tolerance of 0 demands the exact
// value.
struct ChorusPoint
{
    bool impulseLeft; // else right
    bool observeLeft;
    size_t after;
    float expected, tolerance;
};

// With chorusMod 0 the lines delay by 100.002 (left) and 110.0015 (right) samples;
// a read between two samples interpolates with weights 1 − f and f. Each line also
// feeds 0.45 of what it reads into the other.
TEST (Chorus, DelaysAndCrossFeedbackWithoutModulation)
{
    // Left to left, a delay of 100.002 puts 0.998 on frame 100 and 0.002 on 101. Left to right
    // adds both delays, so it arrives at 210 with 0.45 × 0.998 × 0.9985, about 0.448. The zeros at
    // 201 and 221 show that a line does not feed itself, as a second trip through the same line
    // would land there.
    for (const auto& c : { ChorusPoint { true, true, 99, 0.0f, 0.0f }, ChorusPoint { true, true, 100, 0.998f, 1e-4f },
                           ChorusPoint { true, true, 101, 0.002f, 1e-4f }, ChorusPoint { true, true, 201, 0.0f, 0.0f },
                           ChorusPoint { true, false, 209, 0.0f, 0.0f },
                           ChorusPoint { true, false, 210, 0.45f * 0.998f * 0.9985f, 1e-4f },
                           ChorusPoint { false, false, 109, 0.0f, 0.0f }, ChorusPoint { false, false, 110, 0.9985f, 1e-4f },
                           ChorusPoint { false, false, 111, 0.0015f, 1e-4f }, ChorusPoint { false, false, 221, 0.0f, 0.0f },
                           ChorusPoint { false, true, 210, 0.45f * 0.9985f * 0.998f, 1e-4f } })
    {
        auto rack = preparedRack (48000.0);
        auto p = paramsWith (chorus);
        p.chorusMod = 0.0f;
        p.chorusMix = 1.0f;
        rack->configure (p);

        constexpr size_t at = 441; // the mix ramp has reached 1
        Stereo s { std::vector<float> (at + 300, 0.0f), std::vector<float> (at + 300, 0.0f) };
        (c.impulseLeft ? s.left : s.right)[at] = 1.0f;
        runPerSample (*rack, s);
        const float observed = (c.observeLeft ? s.left : s.right)[at + c.after];
        EXPECT_NEAR (observed, c.expected, c.tolerance) << (c.impulseLeft ? "left" : "right") << " impulse, "
                                                        << (c.observeLeft ? "left" : "right") << " after " << c.after;
    }
}

struct ChorusRead
{
    size_t frame;
    double delay;
};

/** Where an impulse given to the left or right line at frame `at` first comes out,
    and the line's read delay on that frame: the output there is the interpolation
    weight f of the impulse (times the mix), so the delay is frame − at + 1 − f. */
ChorusRead firstChorusRead (bool configureAfterPrepare, bool left, size_t at)
{
    // Built by hand instead of with preparedRack, because one of the two orders needs configure
    // before prepare.
    auto rack = std::make_unique<MEffectRack>();
    auto p = paramsWith (chorus);
    p.chorusFrequency = 0.5f;
    p.chorusMod = 0.5f; // the depth's initial value: no ramp
    p.chorusMix = 0.5f; // likewise
    if (! configureAfterPrepare)
        rack->configure (p);
    rack->prepare (48000.0);
    if (configureAfterPrepare)
        rack->configure (p);

    // The longest delay is 110.0015 + 2.01 × 50, about 210.5 frames, so 400 frames behind the
    // impulse always contain the first read.
    Stereo s { std::vector<float> (at + 400, 0.0f), std::vector<float> (at + 400, 0.0f) };
    auto& in = left ? s.left : s.right;
    in[at] = 1.0f;
    runPerSample (*rack, s);
    // The search starts one frame late to skip what passes straight through at `at`. Dividing by
    // the mix of 0.5 recovers the weight: a delay of 150.3 first shows 150 frames on with weight
    // 0.7, and 150 + 1 − 0.7 is 150.3 again.
    for (size_t n = at + 1; n < in.size(); ++n)
        if (in[n] != 0.0f)
            return { n, static_cast<double> (n - at) + 1.0 - in[n] / 0.5 };
    // No echo at all: a delay of 0 lies far below the 100 frames or more that the caller expects,
    // so the check fails.
    return { 0, 0.0 };
}

// delay = base + (sin (2 pi f n / rate) + 1.01) x depth x 100 + offset, where n
// counts the frames since the oscillators started (phase 0 at construction); the
// float phase drifts by a fraction of a sample over a second.
TEST (Chorus, ModulatesAtTheConfiguredRatesUntilThePrepare)
{
    struct Case
    {
        bool configureAfterPrepare;
        double leftHz, rightHz;
    };
    // Configured after prepare, a frequency of 0.5 runs the left line at 0.5 Hz and the right at
    // 0.6. If prepare comes last, the lines run at 0.7 and 0.9 Hz whatever was configured. The
    // four positions spread over the sine, at 0.5 Hz from about 22 to 195 degrees, so a wrong rate
    // cannot match at each of them.
    for (const auto& c : { Case { true, 0.5, 0.6 }, Case { false, 0.7, 0.9 } })
        for (size_t at : { 6000u, 20000u, 36000u, 52000u })
            for (bool left : { true, false })
            {
                const double hz = left ? c.leftHz : c.rightHz;
                const auto read = firstChorusRead (c.configureAfterPrepare, left, at);
                const double phase = 2.0 * std::numbers::pi * hz * static_cast<double> (read.frame) / 48000.0;
                // A depth of 0.5 × 100 gives the factor 50. The 1.01 keeps the sweep above the
                // base delay: the left line moves between about 100.5 and 200.5 frames.
                const double expected = (left ? 100.002 : 110.0015) + (std::sin (phase) + 1.01) * 50.0;
                EXPECT_NEAR (read.delay, expected, 0.5) << (left ? "left " : "right ") << hz << " Hz at " << at;
            }
}

// Rebuilds the chain from separate stage objects and demands equal samples. A swapped order, a
// setting sent to the wrong stage or a missed preparation makes some frame differ.
TEST (EffectRack, RunsTheStagesInOrderWithTheBlocksSettings)
{
    constexpr double rate = 48000.0;
    auto p = paramsWith (allStages);
    p.delaySyncLeft = 4; // 1/8 at 100 BPM: 0.3 s
    auto rack = preparedRack (rate);
    rack->setTempo (100.0f, 4);
    rack->configure (p);

    // Drive and convolution get separate units for each channel, because a unit carries state from
    // one sample to the next.
    auto driveLeft = std::make_unique<MAmpUnit>(), driveRight = std::make_unique<MAmpUnit>();
    auto convolutionLeft = std::make_unique<MAmpUnit>(), convolutionRight = std::make_unique<MAmpUnit>();
    for (auto* unit : { driveLeft.get(), driveRight.get(), convolutionLeft.get(), convolutionRight.get() })
        unit->prepare();
    for (auto* unit : { driveLeft.get(), driveRight.get() })
    {
        unit->setDrive (0.8f, rate);
        unit->setGainTarget (0.7f);
        unit->setMixTarget (0.6f);
    }
    auto delayStage = std::make_unique<MStereoDelay>();
    delayStage->prepare (rate);
    delayStage->setTime (0, 0.3f, rate);
    // Only the left side has a note division, so the right side keeps the block's 0.01 s.
    delayStage->setTime (1, 0.01f, rate);
    delayStage->setFeedback (0.5f);
    delayStage->setMixTarget (0.4f);
    MChorus chorusStage;
    chorusStage.prepare (rate);
    chorusStage.configure (0.5f, 0.3f, 0.5f);
    juce::Reverb reverbStage;
    reverbStage.setSampleRate (rate);
    // The dry level of 0.7 is 1 − 0.3, the same rule that the reverb send test applies.
    reverbStage.setParameters ({ 0.5f, 0.4f, 0.3f, 0.7f, 0.9f, 0.0f });
    reverbStage.reset();

    auto input = noisePair (16000, 8);
    for (size_t n = 0; n < input.left.size(); ++n)
    {
        float left = input.left[n], right = input.right[n];
        rack->processSample (left, right);

        // Fresh copies of the input, since the rack has already overwritten left and right.
        float l = input.left[n], r = input.right[n];
        driveLeft->processDrive (l);
        driveRight->processDrive (r);
        convolutionLeft->processConvolution (l);
        convolutionRight->processConvolution (r);
        delayStage->process (l, r);
        chorusStage.process (l, r);
        reverbStage.processStereo (&l, &r, 1);
        ASSERT_EQ (left, l) << n;
        ASSERT_EQ (right, r) << n;
    }
}

struct RampCase
{
    const char* name;
    unsigned stage;
    double rate;
    size_t steps;
};

class MixRamp : public ::testing::TestWithParam<RampCase>
{
};

// Sets both mixes for simplicity; only the stage that is switched on makes use of its own.
MInstrumentParams withMix (unsigned stage, float mix)
{
    auto p = paramsWith (stage);
    p.delayMix = p.chorusMix = mix;
    return p;
}

// Two racks see the same input; one is at full mix, the other ramps up to it.
// The mix does not feed back into either stage, so the outputs agree exactly from
// the frame on which the ramp arrives.
TEST_P (MixRamp, ReachesItsTargetAfterItsSteps)
{
    const auto [name, stage, rate, steps] = GetParam();
    auto ramping = preparedRack (rate), full = preparedRack (rate);
    auto down = withMix (stage, 0.0f), up = withMix (stage, 1.0f);
    ramping->configure (down);
    full->configure (up);
    // The same 1000 frames fill the lines of both racks alike and outlast the longest ramp of 480,
    // so each mix rests at its end value before the ramp under test begins.
    auto a = noisePair (1000, 5), b = a;
    runPerSample (*ramping, a);
    runPerSample (*full, b);

    ramping->configure (up);
    a = b = noisePair (steps + 100, 6);
    runPerSample (*ramping, a);
    runPerSample (*full, b);
    for (size_t n = 0; n < a.left.size(); ++n)
    {
        // Frame n is heard after n + 1 steps of the ramp, so with 480 steps frame 479 is the first
        // that has to agree.
        if (n + 1 < steps)
            EXPECT_NE (a.left[n], b.left[n]) << "still ramping at " << n;
        else
            EXPECT_EQ (a.left[n], b.left[n]) << "arrived at " << n;
    }
}

// The delay's ramp lasts 10 ms and so follows the rate, 480 or 441 steps. The chorus takes 441
// steps at either rate.
INSTANTIATE_TEST_SUITE_P (Stages, MixRamp,
                          ::testing::Values (RampCase { "DelayAt48k", delay, 48000.0, 480 },
                                             RampCase { "DelayAt44k1", delay, 44100.0, 441 },
                                             RampCase { "ChorusAt48k", chorus, 48000.0, 441 },
                                             RampCase { "ChorusAt96k", chorus, 96000.0, 441 }),
                          caseName<RampCase>);

// Settings outside the host ranges can come from instrument files; rates from hosts.
TEST (EffectRack, OutOfRangeSettingsAndRatesNeitherCrashNorHang)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Noise of peak 0.5 through every stage: the delay's feedback and the reverb are
    // held below runaway, so the output stays within a few times the input.
    constexpr float outputBound = 8.0f;
    for (float v : { -inf, -1.0e30f, -5.0f, nan, 1.0e9f, 1.0e30f, inf })
    {
        SCOPED_TRACE (v);
        auto p = paramsWith (allStages);
        p.distortionDrive = p.distortionGain = v;
        p.delayTimeSec = p.delayFeedback = v;
        p.chorusFrequency = p.chorusMod = v;
        p.reverbSize = p.reverbWidth = v;
        // Converting a float that does not fit into an int is undefined, so the value is brought
        // within ±1000 first: 1e9 becomes 0 and −5 stays −5. Infinities and NaN become −1.
        p.delaySyncLeft = static_cast<int32_t> (std::isfinite (v) ? std::fmod (v, 1000.0f) : -1.0f);

        // The same hostile preparation for both forms: the per-sample one is the
        // block form's reference.
        auto perSampleRack = preparedRack (48000.0), blockRack = preparedRack (48000.0);
        for (auto* rack : { perSampleRack.get(), blockRack.get() })
        {
            // Each bad rate follows a good one, so the rack has to stay usable after a prepare it
            // cannot take at face value.
            for (double rate : { 0.0, -44100.0, 1.0e12, static_cast<double> (nan) })
                rack->prepare (rate);
            rack->setTempo (v, -3);
            rack->configure (p);
        }
        auto perSample = noisePair (3000, 7), inBlocks = perSample;
        runPerSample (*perSampleRack, perSample);
        runInBlocks (*blockRack, inBlocks);

        float peak = 0.0f;
        for (size_t n = 0; n < perSample.left.size(); ++n)
        {
            // Comes before the peak, because std::max can drop a NaN: comparisons with it are
            // false.
            ASSERT_TRUE (std::isfinite (perSample.left[n]) && std::isfinite (perSample.right[n])) << n;
            peak = std::max ({ peak, std::abs (perSample.left[n]), std::abs (perSample.right[n]) });
            // The convolution's partitioned form rounds apart from its direct form,
            // the more so at the louder signal the extreme drive gives it.
            ASSERT_NEAR (inBlocks.left[n], perSample.left[n], 1e-4f) << n;
            ASSERT_NEAR (inBlocks.right[n], perSample.right[n], 1e-4f) << n;
        }
        EXPECT_LE (peak, outputBound);
        // A rack that fell silent would pass the checks above, so a lower bound is needed as well.
        EXPECT_GT (peak, 0.01f) << "the rack still passes sound";
    }
}
} // namespace

TEST (EffectRack, SettingsFarOutsideTheirRangesKeepTheOutputFinite)
{
    // Found by fuzzing: an instrument file's reverb width of 1.8e25 and mix of 1.7e22
    // reached juce::Reverb, whose gains then overflowed. Files and saved states carry
    // any values; every stage must bound what it is given.
    for (const float extreme : { -1.0e30f, -1.0e5f, -2.0f, 2.0f, 1.0e5f, 1.0e30f })
    {
        // The values run from just outside a 0 to 1 range up to 1e30, whose square no longer fits
        // into a float.
        SCOPED_TRACE (extreme);
        auto p = paramsWith (allStages);
        // Unlike the test above, this one also drives the mixes, the damping and the send to the
        // extreme. Rate and tempo stay ordinary, so a failure points to a setting.
        for (auto* field : { &p.distortionDrive, &p.distortionGain, &p.distortionMix, &p.delayTimeSec, &p.delayFeedback,
                             &p.delayMix, &p.chorusFrequency, &p.chorusMod, &p.chorusMix, &p.reverbSize, &p.reverbDamping,
                             &p.reverbWidth, &p.reverbMix, &p.reverbSend })
            *field = extreme;
        auto rack = preparedRack (44100.0);
        rack->configure (p);
        auto s = noisePair (20000, 9);
        runInBlocks (*rack, s);
        for (size_t n = 0; n < s.left.size(); ++n)
            ASSERT_TRUE (std::isfinite (s.left[n]) && std::isfinite (s.right[n])) << n;
    }
}
