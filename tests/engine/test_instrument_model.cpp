// The instrument model: defaults, parameter blocks, maps, coefficients, conversions.
#include "engine/MConversions.h"
#include "engine/MEngineThreads.h"
#include "engine/MFilterSection.h"
#include "engine/MInstrument.h"
#include "engine/MLFO.h"
#include "engine/MSample.h"
#include "platform/QspLimits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <unistd.h>
#include <vector>

namespace
{
// Builds instruments directly in code and checks the model from several sides: its defaults, the
// groups, the map from key and velocity to samples, derived coefficients, conversion tables,
// filter, LFO, streaming thread and event queue. Most cases follow one path: edit a public
// parameter block, run the update call that derives values from it, then compare fields with a
// formula or a hand-worked number. The order matters, since derived values are read only after
// their update call, and conversion tables only after buildTables(). The thread cases rely on
// process-wide state, so no instrument may be left alive by an earlier test.
MSample* addSample (MInstrument& instrument, MGroup& group, int lowKey, int highKey, int lowVelocity, int highVelocity)
{
    auto* sample = new MSample (instrument);
    sample->params.lowKey = lowKey;
    sample->params.highKey = highKey;
    sample->params.lowVelocity = lowVelocity;
    sample->params.highVelocity = highVelocity;
    // The ranges are filled in before the sample joins, so the group sees their final values. The
    // group's list holds smart pointers, which makes the returned raw pointer a borrowed one.
    group.addSample (sample);
    return sample;
}
} // namespace

TEST (InstrumentModel, NewInstrumentHasOneActiveDefaultGroupAndStreamingVoices)
{
    MInstrument instrument;
    ASSERT_EQ (instrument.groupCount(), 1);
    EXPECT_EQ (instrument.groupAt (0)->name, "Default Group");
    EXPECT_EQ (instrument.currentGroup(), instrument.groupAt (0));
    EXPECT_TRUE (instrument.isGroupActive (instrument.groupAt (0)));
    EXPECT_EQ (instrument.groupAt (0)->params.active, 1);
    EXPECT_EQ (instrument.groupAt (0)->sampleCount(), 0);
    // One voice object per unit of the default polyphony of 32, all idle until a note needs them.
    EXPECT_EQ (instrument.voices.size(), 32u);
    EXPECT_EQ (instrument.voiceTable.size(), 32u);
    for (const auto& voice : instrument.voices)
        EXPECT_FALSE (voice->isActive());
    EXPECT_EQ (instrument.name, "Untitled");
    EXPECT_EQ (instrument.vendor, "Brantwell");
    EXPECT_EQ (MInstrument::engineVersion(), 21001);
    EXPECT_FALSE (instrument.layoutXml.empty());
}

TEST (InstrumentModel, DefaultsOfTheInstrumentBlock)
{
    MInstrument instrument;
    const auto& p = instrument.params;
    EXPECT_EQ (p.streamBufferFrames, 44100);
    EXPECT_EQ (p.streamBufferFramesSetting, 44100);
    EXPECT_EQ (p.sixteenBit, 1);
    EXPECT_EQ (p.diskStreaming, 1);
    EXPECT_EQ (p.polyphony, 32);
    EXPECT_EQ (p.polyphonySetting, 32);
    EXPECT_EQ (p.interpolation, 2);
    EXPECT_EQ (p.lfoTarget, 1);
    EXPECT_EQ (p.lfoDepthSource, 1);
    EXPECT_FLOAT_EQ (p.lfoRateHz, 3.0f);
    EXPECT_EQ (p.velocityFloorDb, -48);
    EXPECT_EQ (p.clipOutput, 1);
    EXPECT_FLOAT_EQ (p.distortionDrive, 1.0f);
    EXPECT_FLOAT_EQ (p.distortionGain, 0.7f);
    EXPECT_FLOAT_EQ (p.delayTimeSec, 0.25f);
    EXPECT_FLOAT_EQ (p.delayFeedback, 0.01f);
    EXPECT_FLOAT_EQ (p.reverbSize, 0.6f);
    EXPECT_FLOAT_EQ (p.reverbDamping, 1.0f);
    EXPECT_FLOAT_EQ (p.reverbWidth, 0.7f);
    EXPECT_EQ (p.filterType, 0);
    EXPECT_EQ (p.panelColour, 0u);
}

// Sets every field it checks to a value a fresh block would not hold, so that a kept field and a
// reset field cannot be confused afterwards.
TEST (InstrumentModel, ResetParametersKeepsFieldsWithoutADefault)
{
    MInstrument instrument;
    auto& p = instrument.params;
    p.polyphony = 7;
    p.diskStreaming = 0;
    p.voiceMode = 2;
    p.pan = 0.25f;
    p.filterType = 1;
    p.gainDb = -12.0f;
    p.lfoShape = 3;
    p.lfoDepth = 0.5f;
    p.velocityTopTrimDb = -10;
    p.velocityCurve = 2;
    // A marker in the reserved bytes shows that the reset assigns single fields: clearing or
    // replacing the whole block would wipe it.
    p.reserved[17] = 0x5A;

    instrument.resetParameters();

    // Kept does not mean back to the initial value: a new instrument starts with polyphony 32 and
    // disk streaming on, yet 7 and 0 survive the reset.
    EXPECT_EQ (p.polyphony, 7);
    EXPECT_EQ (p.diskStreaming, 0);
    EXPECT_EQ (p.voiceMode, 2);
    EXPECT_FLOAT_EQ (p.pan, 0.25f);
    EXPECT_EQ (p.filterType, 1);
    EXPECT_EQ (p.reserved[17], 0x5A);
    EXPECT_FLOAT_EQ (p.gainDb, 0.0f);
    EXPECT_EQ (p.lfoShape, 0);
    EXPECT_FLOAT_EQ (p.lfoDepth, 0.0f);
    EXPECT_EQ (p.velocityTopTrimDb, 0);
    EXPECT_EQ (p.velocityCurve, 0);
}

TEST (InstrumentModel, GroupAccessOutOfRangeGivesNull)
{
    MInstrument instrument;
    instrument.addGroup ("Second");
    // Adding a group also makes it the current one, hence index 1 without a call to
    // setCurrentGroup().
    EXPECT_EQ (instrument.currentGroupIndex(), 1);
    EXPECT_EQ (instrument.groupAt (2), nullptr);
    EXPECT_EQ (instrument.groupAt (-1), nullptr);
    // A bad index does not leave the previous choice in place. It deselects, so callers of
    // currentGroup() must be ready for null.
    EXPECT_EQ (instrument.setCurrentGroup (5), nullptr);
    EXPECT_EQ (instrument.currentGroup(), nullptr);
    EXPECT_EQ (instrument.currentGroupIndex(), -1);
    EXPECT_FALSE (instrument.groupAt (0)->addSample (nullptr));
}

TEST (InstrumentModel, ClearRemovesGroupsButKeepsTextsAndBlock)
{
    MInstrument instrument;
    instrument.name = "Piano";
    instrument.comment = "note";
    instrument.backgroundImage = { 1, 2, 3 };
    instrument.params.gainDb = -3.0f;
    // clear() drops the groups, the background image and the comment, while the name and the
    // parameter block stay as they were.
    instrument.clear();
    EXPECT_EQ (instrument.groupCount(), 0);
    // The active list and the current group refer to groups, so both have to be emptied along with
    // them or they would point at deleted objects.
    EXPECT_TRUE (instrument.activeGroups.empty());
    EXPECT_EQ (instrument.currentGroup(), nullptr);
    EXPECT_TRUE (instrument.backgroundImage.empty());
    EXPECT_TRUE (instrument.comment.empty());
    EXPECT_EQ (instrument.name, "Piano");
    EXPECT_FLOAT_EQ (instrument.params.gainDb, -3.0f);
}

TEST (SampleMap, CellsListTheSamplesWhoseRangesContainThem)
{
    MInstrument instrument;
    auto& group = *instrument.groupAt (0);
    auto* single = addSample (instrument, group, 60, 60, 0, 127);
    // The low key lies above the high key, so no note satisfies both bounds and the sample must
    // not appear in any cell.
    auto* inverted = addSample (instrument, group, 70, 65, 0, 127);
    auto* wide = addSample (instrument, group, 0, 127, 100, 127);

    int cellsWithSingle = 0;
    for (int note = 0; note < 128; ++note)
        for (int velocity = 0; velocity < 128; ++velocity)
        {
            const auto cell = group.cell (note, velocity);
            for (int i = 0; i < cell.count; ++i)
            {
                EXPECT_NE (cell.entries[i], inverted);
                if (cell.entries[i] == single)
                {
                    ++cellsWithSingle;
                    EXPECT_EQ (note, 60);
                }
            }
        }
    // One key times 128 velocities gives 128 cells, which also proves that no cell lists the
    // sample twice.
    EXPECT_EQ (cellsWithSingle, 128);

    // Velocity 110 lies in both ranges, and the entries come in the order in which the samples
    // were added.
    const auto shared = group.cell (60, 110);
    ASSERT_EQ (shared.count, 2);
    EXPECT_EQ (shared.entries[0], single);
    EXPECT_EQ (shared.entries[1], wide);
    // Velocity 128 is one past the last row, and the lookup answers with an empty cell instead of
    // reading beyond the map.
    EXPECT_EQ (group.cell (60, 128).count, 0);
}

TEST (SampleMap, EveryCellListsExactlyTheSamplesWhoseRangesContainItInSampleOrder)
{
    // Ranges beyond 0..127, inverted and single-note ones among random ones; and
    // ranges from a few edges, so that most samples join lists already laid out
    // and lists outgrow their room several times.
    std::srand (16);
    // Gives -16 to 143, so bounds fall on both sides of the valid 0 to 127.
    const auto anyValue = [] { return std::rand() % 160 - 16; };
    const auto fewEdges = [] { return std::array { -3, 0, 20, 21, 60, 127, 140 }[(size_t) (std::rand() % 7)]; };
    struct Run
    {
        int samples;
        // A plain function pointer is enough because neither lambda captures anything.
        int (*value)();
    };
    for (const auto [samples, value] : { Run { 1, anyValue }, Run { 2, anyValue }, Run { 7, anyValue }, Run { 40, anyValue }, Run { 130, anyValue },
                                         Run { 3, fewEdges }, Run { 70, fewEdges }, Run { 600, fewEdges } })
    {
        MInstrument instrument;
        auto& group = *instrument.groupAt (0);
        // C++ leaves the order of the four value() calls open, so ranges may differ between
        // compilers. That is harmless, as the expected lists are worked out from the stored
        // parameters.
        for (int i = 0; i < samples; ++i)
            addSample (instrument, group, value(), value(), value(), value());

        for (int note = 0; note < 128; ++note)
            for (int velocity = 0; velocity < 128; ++velocity)
            {
                // The reference answer is a plain scan over all samples with inclusive bounds, in
                // list order, so the comparison below covers order as well as membership.
                std::vector<const MSample*> expected;
                for (const auto& sample : group.samples)
                {
                    const auto& p = sample->params;
                    if (note >= p.lowKey && note <= p.highKey && velocity >= p.lowVelocity && velocity <= p.highVelocity)
                        expected.push_back (sample.get());
                }
                const auto cell = group.cell (note, velocity);
                ASSERT_EQ (std::vector<const MSample*> (cell.entries, cell.entries + cell.count), expected)
                    << samples << " samples, note " << note << ", velocity " << velocity;
            }
    }
}

// One row of the table below: the inputs written into the group and sample blocks, then the
// results expected from updateCoefficients().
struct CoefficientCase
{
    const char* name;
    float groupGainDb;
    float sustainDb;
    float decayMs;
    float releaseMs;
    int loopMode;
    float expectedVolume;
    float expectedDecayTimeMs;   // 0: coefficient 0
    float expectedReleaseTimeMs; // 0: coefficient 0
};

class SampleCoefficients : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P (SampleCoefficients, FollowTheGroupAndTheSampleBlock)
{
    const auto& c = GetParam();
    MInstrument instrument;
    auto& group = *instrument.groupAt (0);
    group.params.gainDb = c.groupGainDb;
    auto* sample = addSample (instrument, group, 0, 127, 0, 127);
    sample->params.sustainDb = c.sustainDb;
    sample->params.decayMs = c.decayMs;
    sample->params.releaseMs = c.releaseMs;
    sample->params.loopMode = c.loopMode;
    // The fields were changed directly, so the coefficients have to be derived again before they
    // are read. The group's gain is part of that calculation, which is why it is set earlier.
    sample->updateCoefficients();

    // The one-pole smoothing coefficient for a time constant at 44100 Hz. For example, 100 ms is
    // 4410 samples and gives about 0.000227, while 1 ms is 44.1 samples and gives about 0.0224.
    const auto coefficientOf = [] (float timeMs) { return 1.0f - std::exp (-1.0f / (timeMs * 44100.0f / 1000.0f)); };
    EXPECT_NEAR (sample->volume, c.expectedVolume, 1e-6f);
    EXPECT_FLOAT_EQ (sample->decayCoef, c.expectedDecayTimeMs > 0 ? coefficientOf (c.expectedDecayTimeMs) : 0.0f);
    EXPECT_FLOAT_EQ (sample->releaseCoef, c.expectedReleaseTimeMs > 0 ? coefficientOf (c.expectedReleaseTimeMs) : 0.0f);
    // No row sets an attack time, and a coefficient of 1 reaches the target in a single step.
    EXPECT_FLOAT_EQ (sample->attackCoef, 1.0f);
}

// The rows pin the edges. A group gain of -30 dB counts as silence, although the formula would
// give 0.032. A decay of 0 becomes 1 ms when the sustain level is below 0 dB, as there is a drop
// to smooth. A release of 0 also becomes 1 ms, except in loop mode 1, where it stays 0. The lambda
// turns the row's name into the test's suffix, so names must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P (Cases, SampleCoefficients, ::testing::Values (
    CoefficientCase { "GroupAtMinus30IsSilent", -30.0f, 0.0f, 0.0f, 100.0f, 0, 0.0f, 0.0f, 100.0f },
    CoefficientCase { "GroupJustAboveMinus30Sounds", -29.9f, 0.0f, 0.0f, 100.0f, 0, std::pow (10.0f, -29.9f / 20.0f), 0.0f, 100.0f },
    CoefficientCase { "SustainBelowZeroWithoutDecayTakesOneMs", 0.0f, -6.0f, 0.0f, 100.0f, 0, 1.0f, 1.0f, 100.0f },
    CoefficientCase { "ReleaseZeroTakesOneMs", 0.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 0.0f, 1.0f },
    CoefficientCase { "OneShotReleaseZeroStaysZero", 0.0f, 0.0f, 0.0f, 0.0f, 1, 1.0f, 0.0f, 0.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

struct PanCase
{
    float pan;
    float left;
    float right;
};

class PanLaw : public ::testing::TestWithParam<PanCase>
{
};

TEST_P (PanLaw, GivesTheGainsOfBothSides)
{
    MInstrument instrument;
    auto* sample = addSample (instrument, *instrument.groupAt (0), 0, 127, 0, 127);
    sample->params.pan = GetParam().pan;
    sample->updateCoefficients();
    EXPECT_FLOAT_EQ (sample->leftGain, GetParam().left);
    EXPECT_FLOAT_EQ (sample->rightGain, GetParam().right);
}

// Pan lowers the far side and leaves the near one at full gain: 0.5 takes the left to 1 - 0.5 =
// 0.5, and the centre keeps both at 1. The value 3 is out of range and acts like 1, so no gain
// turns negative.
INSTANTIATE_TEST_SUITE_P (Cases, PanLaw, ::testing::Values (
    PanCase { 0.5f, 0.5f, 1.0f }, PanCase { -1.0f, 1.0f, 0.0f }, PanCase { 0.0f, 1.0f, 1.0f },
    PanCase { 3.0f, 0.0f, 1.0f }));

TEST (Conversions, SemitonesUseOneCentTableEntriesWithinTwoOctaves)
{
    MConversions::buildTables();
    // Entry 2400 is the centre, one entry per cent. 0.015 semitones is 1.5 cents and is cut to 1,
    // giving 2401; -1.5 is cut towards zero to -1, giving 2399.
    EXPECT_EQ (MConversions::semitonesToRatio (0.015f), MConversions::pitchTableEntry (2401));
    EXPECT_EQ (MConversions::semitonesToRatio (-0.015f), MConversions::pitchTableEntry (2399));
    EXPECT_FLOAT_EQ (MConversions::semitonesToRatio (12.0f), 2.0f);
    // 24.5 semitones lies beyond the table's two octaves, so the result is held against the
    // formula and not against an entry.
    EXPECT_FLOAT_EQ (MConversions::semitonesToRatio (24.5f), std::pow (2.0f, 24.5f / 12.0f));
    // 199.976 cents is cut to 199, not rounded to 200. Neighbouring entries differ by about 0.06
    // percent, far more than the float comparison tolerates.
    EXPECT_FLOAT_EQ (MConversions::semitonesToRatio (1.99976f), MConversions::pitchTableEntry (2400 + 199));
}

TEST (Conversions, DecibelsUseHundredthTableEntriesFromMinus60ToZero)
{
    MConversions::buildTables();
    EXPECT_FLOAT_EQ (MConversions::decibelsToGain (0.0f), 1.0f);
    // Entry 0 stands for -60 dB and entry 6000 for 0 dB. -6.005 dB is -600.5 hundredths, cut
    // towards zero to -600, so entry 5400 is used.
    EXPECT_EQ (MConversions::decibelsToGain (-6.005f), MConversions::gainTableEntry (6000 - 600));
    EXPECT_FLOAT_EQ (MConversions::decibelsToGain (-48.0f), std::pow (10.0f, -48.0f / 20.0f));
    // Gains above 0 dB have no entry, yet must still follow the formula: 6 dB gives about 1.995.
    EXPECT_FLOAT_EQ (MConversions::decibelsToGain (6.0f), std::pow (10.0f, 6.0f / 20.0f));
}

TEST (Conversions, VelocityCurvesHaveTheirEndPoints)
{
    MConversions::buildTables();
    const float* normal = MConversions::velocityCurve (0);
    const float* weak = MConversions::velocityCurve (1);
    const float* strong = MConversions::velocityCurve (2);
    // An unknown curve number falls back to curve 1, not to curve 0.
    EXPECT_EQ (MConversions::velocityCurve (7), weak);
    // The softest velocity on this curve still sounds, at a gain of 0.01, whereas curve 1 starts
    // at true zero.
    EXPECT_FLOAT_EQ (normal[0], 3.0f / 300.0f);
    EXPECT_FLOAT_EQ (normal[127], 1.0f);
    EXPECT_FLOAT_EQ (weak[0], 0.0f);
    EXPECT_FLOAT_EQ (weak[127], 1.0f);
    // The curve is 1 - sqrt (1 - x * x), and velocity 63 corresponds to x = 0.5, which gives about
    // 0.134.
    EXPECT_FLOAT_EQ (weak[63], 1.0f - std::sqrt (1.0f - 0.25f));
    EXPECT_FLOAT_EQ (strong[127], 1.0f);
    for (int v = 1; v < 128; ++v)
    {
        EXPECT_GE (normal[v], normal[v - 1]);
        EXPECT_GE (weak[v], weak[v - 1]);
    }
}

TEST (MasterFilter, LowPassAtTheSetCutoffPassesDcAndAttenuatesNyquist)
{
    MInstrument instrument;
    instrument.params.filterType = 1;
    instrument.params.filterCutoff = 0.03125f; // 644 Hz
    // Both calls are needed, in this order, before the filter's coefficients are read below.
    instrument.updateParameters();
    instrument.applyPendingUpdates();

    const auto& c = instrument.filterLeft.coefficients;
    // The transfer function evaluated at z = 1 for DC and, on the next line, at z = -1 for
    // Nyquist, where b1 and a1 change sign. The leading 1 shows that the coefficients are
    // normalised by a0.
    const float dcGain = (c.b0 + c.b1 + c.b2) / (1.0f + c.a1 + c.a2);
    const float nyquistGain = (c.b0 - c.b1 + c.b2) / (1.0f - c.a1 + c.a2);
    EXPECT_NEAR (dcGain, 1.0f, 1e-4f);
    EXPECT_NEAR (nyquistGain, 0.0f, 1e-4f);

    const auto expected = MFilterCoefficients::design (MFilterCoefficients::Kind::lowPass, 644.0, 44100.0, 1.0);
    // An exact comparison on purpose: the normalised cutoff has to arrive at the design function
    // as 644 Hz at a rate of 44100 Hz.
    EXPECT_EQ (c.b0, expected.b0);
    EXPECT_EQ (c.a2, expected.a2);
}

TEST (MasterFilter, CutoffsAboveHalfTheSampleRateStayStable)
{
    // Found by the block-size and rate sweep: at 22,050 Hz the demo instrument's cutoff
    // of 14 kHz lay above half the rate, and the filter's output grew without bound.
    for (const auto kind : { MFilterCoefficients::Kind::lowPass, MFilterCoefficients::Kind::highPass })
        for (const double cutoff : { 11025.0, 14006.0, 20000.0 })
        {
            SCOPED_TRACE (cutoff);
            const auto c = MFilterCoefficients::design (kind, cutoff, 22050.0, 1.0);
            // Both poles inside the unit circle.
            EXPECT_LT (std::abs (c.a2), 1.0f);
            // Together with the bound on a2 this is the stability triangle of a second-order
            // section.
            EXPECT_LT (std::abs (c.a1), 1.0f + c.a2);

            MFilterSection filter;
            filter.coefficients = c;
            float peak = 0.0f;
            // Alternating signs form a tone at half the sample rate. An unstable section would
            // grow far past the bound of 2 within 20000 samples, whereas the input never exceeds
            // 0.5.
            for (int i = 0; i < 20000; ++i)
                peak = std::max (peak, std::abs (filter.process (i % 2 == 0 ? 0.5f : -0.5f)));
            EXPECT_LT (peak, 2.0f);
        }
}

TEST (Lfo, RatesBeyondHalfTheSampleRateAreLimitedToIt)
{
    // Found by fuzzing: a rate of 1e30 Hz from an instrument file overflowed the
    // conversion to the phase increment (undefined behaviour).
    MLFO lfo;
    lfo.setSampleRate (48000.0f);
    lfo.setRate (24000.0f);
    const auto atNyquist = lfo.phaseIncrement;
    // A full cycle is 2^32 phase steps, so 24000 Hz at a rate of 48000 Hz advances half a cycle
    // per sample, which is 2^31.
    EXPECT_EQ (atNyquist, 1u << 31);
    // The negative rate lands on the same increment because half a cycle backwards equals half a
    // cycle forwards in 32-bit wrapping arithmetic.
    for (const float rate : { 1.0e30f, std::numeric_limits<float>::max(), -1.0e30f })
    {
        lfo.setRate (rate);
        EXPECT_EQ (lfo.phaseIncrement, atNyquist) << rate;
    }
    // Infinity is not limited like the largest finite float: it is treated as NaN is, and the
    // phase stands still.
    for (const float rate : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        lfo.setRate (rate);
        EXPECT_EQ (lfo.phaseIncrement, 0u) << rate; // no number, no movement
    }
}

TEST (EngineThreads, FirstInstrumentStartsTheStreamingThreadAndTheLastStopsIt)
{
    // The client count covers the whole process, so an instrument still alive from another test
    // would make the checks below meaningless.
    ASSERT_EQ (MEngineThreads::liveClientCount(), 0);
    EXPECT_FALSE (MEngineThreads::streamingThreadRunning());
    {
        auto first = std::make_unique<MInstrument>();
        EXPECT_TRUE (MEngineThreads::streamingThreadRunning());
        {
            MInstrument second;
            EXPECT_EQ (MEngineThreads::liveClientCount(), 2);
        }
        // The second instrument is gone, but the thread has to run on for the first.
        EXPECT_TRUE (MEngineThreads::streamingThreadRunning());
        EXPECT_EQ (MEngineThreads::liveClientCount(), 1);
        for (int i = 0; i < 2000; ++i)
            MEngineThreads::requestRefill(); // beyond the semaphore's maximum
    }
    // The last instrument was destroyed right after the flood of refill requests, so stopping also
    // has to work with requests outstanding.
    EXPECT_FALSE (MEngineThreads::streamingThreadRunning());
    EXPECT_EQ (MEngineThreads::liveClientCount(), 0);
}

TEST (EngineThreads, AProcessEndingWhileAnInstrumentLivesExitsPromptly)
{
    // Found by fuzzing: with an instance still alive at exit (as a host that quits
    // without deleting its plug-ins leaves it), the end of the process hung on the
    // streaming thread's semaphore or aborted on the running thread. The alarm
    // turns a hang into a failure.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The instrument is leaked deliberately, so std::exit runs the static destructors while its
    // streaming thread still exists. The threadsafe style set above starts the child as a fresh
    // process instead of only forking one that may have threads.
    EXPECT_EXIT (
        {
            alarm (20);
            new MInstrument();
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (EventQueue, OffsetMinusOneIsDueAtTheFirstSampleAndTheQueueIsBounded)
{
    MInstrument instrument;
    // Status 0x90 and channel 3 are merged into 0x93, and the offset of -1 is raised to 0.
    instrument.addEvent (0x90, 3, 60, 100, -1);
    for (int i = 0; i < qsp::limits::maxQueuedEvents + 10; ++i)
        instrument.addEvent (0xB0, 0, 1, 2, 0);
    const auto queued = instrument.takeQueuedEvents();
    ASSERT_EQ ((int) queued.size(), qsp::limits::maxQueuedEvents);
    EXPECT_EQ (queued[0].status, 0x93);
    EXPECT_EQ (queued[0].offset, 0);
    // One note plus the limit and 10 more controllers were offered, which is 11 too many. The note
    // at the front survived, so a full queue refuses new events and counts them by kind.
    EXPECT_EQ (instrument.droppedEvents().controllers, 11u);
}

TEST (EventQueue, ResetControllersQueuesValueZeroForAllButTheKeptOnes)
{
    MInstrument instrument;
    instrument.resetControllers();
    const auto queued = instrument.takeQueuedEvents();
    // 15 of the 128 controllers keep their values, 7 and 121 among them, which leaves 113 events,
    // all on the first channel.
    EXPECT_EQ (queued.size(), 128u - 15u);
    for (const auto& event : queued)
    {
        EXPECT_EQ (event.status, 0xB0);
        EXPECT_EQ (event.data2, 0);
        EXPECT_NE (event.data1, 7);
        EXPECT_NE (event.data1, 121);
    }
}
