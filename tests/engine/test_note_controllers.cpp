// What controllers, pitch bend and pressure change, and that they do it at their sample.
#include "engine/MConversions.h"
#include "engine/MInstrumentTestAccess.h"
#include "support/NoteRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using qsptest::NoteRig;
using qsptest::TestSample;

namespace
{
// Sends controller, bend and pressure events to an instrument, renders a few samples so that they
// are taken, then compares the instrument's fields or its output with worked values. Events wait
// for a render, so a check placed before it would see the old state, while a direct setter such as
// setBendValue works without one. The table-driven tests build a new rig for each row, so one
// row's settings can't leak into the next. The two-group rig has 10 ms envelopes, which lets a
// test see that a change reaches both groups.
struct ControllerRig : NoteRig
{
    ControllerRig() : first (addGroup()), second (addGroup())
    {
        TestSample slow;
        slow.attackMs = 10.0f;
        slow.releaseMs = 10.0f;
        firstSample = &addSample (first, slow);
        addSample (second, slow);
    }

    // Members are initialised in declaration order, so first is added before second and gets the
    // lower group index.
    MGroup& first;
    MGroup& second;
    MSample* firstSample;
};

// Step of a one-pole envelope at 44100 Hz: 20 ms are 882 samples, so the result is 1 - exp (-1 /
// 882), about 0.001133. A longer time gives a smaller step.
float timeCoefficient (float timeMs) { return 1.0f - std::exp (-1.0f / (timeMs * 44100.0f / 1000.0f)); }
} // namespace

TEST (NoteControllers, EachControllerSetsItsField)
{
    struct Case
    {
        int controller, value;
        std::function<float (ControllerRig&)> field;
        float expected;
    };
    const auto instrumentField = [] (float MInstrumentParams::*field) {
        return [field] (ControllerRig& rig) { return rig.instrument().parameters().*field; };
    };
    const auto everyGroup = [] (float MGroupParams::*field) {
        return [field] (ControllerRig& rig) {
            const float a = rig.first.params.*field, b = rig.second.params.*field;
            return a == b ? a : NAN;
        };
    };
    const auto gainTarget = [] (ControllerRig& rig) { return testAccess (rig.instrument()).masterGainTarget(); };

    const Case cases[] = {
        { 7, 0, instrumentField (&MInstrumentParams::gainDb), -60.0f },
        { 7, 127, instrumentField (&MInstrumentParams::gainDb), 0.0f },
        { 8, 0, instrumentField (&MInstrumentParams::pan), -1.0f },
        { 10, 64, instrumentField (&MInstrumentParams::pan), 0.0f },
        { 10, 127, instrumentField (&MInstrumentParams::pan), 63.0f / 64.0f },
        { 11, 0, gainTarget, std::pow (10.0f, -1.5f) },
        { 11, 127, gainTarget, 1.0f },
        { 72, 127, everyGroup (&MGroupParams::releaseScale), 2.0f },
        { 73, 0, everyGroup (&MGroupParams::attackScale), 0.0f },
        { 75, 127, everyGroup (&MGroupParams::decayScale), 2.0f },
        { 76, 127, everyGroup (&MGroupParams::sustainScale), 2.0f },
        { 74, 0, instrumentField (&MInstrumentParams::filterCutoff), 0.0f },
        { 74, 64, instrumentField (&MInstrumentParams::filterCutoff), std::pow (64.0f / 127.0f, 5.0f) },
        { 74, 127, instrumentField (&MInstrumentParams::filterCutoff), 1.0f },
        { 91, 127, instrumentField (&MInstrumentParams::reverbSend), 1.0f },
        { 1, 127, instrumentField (&MInstrumentParams::lfoDepth), 1.0f }, // the default source is the wheel
        { 5, 90, instrumentField (&MInstrumentParams::lfoDepth), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.controller * 1000 + c.value);
        ControllerRig rig;
        rig.controller (c.controller, c.value);
        rig.render (4);
        EXPECT_NEAR (c.field (rig), c.expected, 1.0e-6f);
        EXPECT_EQ (testAccess (rig.instrument()).controllerValue()[c.controller], c.value);
    }
}

// No note is played, so the coefficients must change with the controller itself and not wait for a
// voice to start.
TEST (NoteControllers, ScaleControllersRecomputeEverySampleRightAway)
{
    ControllerRig rig;
    rig.controller (73, 127); // attack scale 2: 10 ms become 20 ms
    rig.controller (72, 127);
    rig.render (1);
    EXPECT_FLOAT_EQ (rig.firstSample->attackCoef, timeCoefficient (20.0f));
    EXPECT_FLOAT_EQ (rig.firstSample->releaseCoef, timeCoefficient (20.0f));
    EXPECT_FLOAT_EQ (rig.second.sampleAt (0)->attackCoef, timeCoefficient (20.0f));
}

TEST (NoteControllers, VolumeAppliesAtItsOwnSample)
{
    NoteRig rig;
    rig.addSample (rig.addGroup());
    rig.noteOn (60);
    // The third argument is the sample offset within the block. Sample 99 is still at full level,
    // sample 100 has taken the first step of 0.01 and sample 149 the fiftieth, which leaves half
    // of 0.5.
    rig.controller (7, 0, 100);
    const auto out = rig.render (200);
    EXPECT_EQ (out[99], 0.5f);
    EXPECT_NEAR (out[100], 0.5f * 0.99f, 1.0e-6f); // the master gain moves 0.01 per sample
    EXPECT_NEAR (out[149], 0.5f * 0.5f, 1.0e-5f);
}

TEST (NoteControllers, ExpressionSetsTheGainTargetUntilTheNextUpdate)
{
    NoteRig rig;
    rig.controller (11, 0);
    rig.render (4);
    EXPECT_NEAR (testAccess (rig.instrument()).masterGainTarget(), std::pow (10.0f, -1.5f), 1.0e-6f);
    rig.controller (91, 10); // any update takes the target from gainDb again
    rig.render (4);
    EXPECT_EQ (testAccess (rig.instrument()).masterGainTarget(), 1.0f);
}

TEST (NoteControllers, BendRangeTakesOnlyPositiveValues)
{
    NoteRig rig;
    rig.controller (6, 12);
    rig.render (1);
    EXPECT_EQ (testAccess (rig.instrument()).bendRangeSemitones(), 12);
    rig.controller (6, 0);
    rig.render (1);
    EXPECT_EQ (testAccess (rig.instrument()).bendRangeSemitones(), 12);
}

TEST (NoteControllers, ResetControllersClearsAllButTheKeptOnesAtTheNextBlock)
{
    NoteRig rig;
    rig.addSample (rig.addGroup());
    rig.controller (1, 100);
    rig.controller (7, 100);
    rig.controller (64, 127);
    rig.play (60);
    rig.controller (121, 0);
    rig.render (4);
    auto& instrument = rig.instrument();
    EXPECT_EQ (testAccess (instrument).controllerValue()[1], 100);
    EXPECT_TRUE (testAccess (instrument).sustainDown());

    rig.render (4);
    EXPECT_EQ (testAccess (instrument).controllerValue()[1], 0);
    EXPECT_EQ (testAccess (instrument).controllerValue()[7], 100);
    EXPECT_EQ (testAccess (instrument).controllerValue()[121], 0);
    EXPECT_FALSE (testAccess (instrument).sustainDown());
    ASSERT_EQ (rig.activeVoices().size(), 1u);
    EXPECT_TRUE (rig.activeVoices()[0]->isReleasing()); // 120 and 123 are among the reset ones
}

TEST (NoteControllers, PitchBendSetsTheTargetRatioOnly)
{
    struct Case
    {
        int lsb, msb;
        int tableEntry;
    };
    const Case cases[] = {
        { 0, 0, 2400 - 200 },
        { 0, 64, 2400 }, // exactly 1
        { 127, 127, 2400 + 199 }, // 1.99976 semitones
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.msb);
        NoteRig rig;
        rig.instrument().addEvent (0xE0, 3, c.lsb, c.msb, 0);
        rig.render (1);
        EXPECT_EQ (testAccess (rig.instrument()).bendTargetRatio(), MConversions::pitchTableEntry (c.tableEntry));
        EXPECT_EQ (testAccess (rig.instrument()).bendValue(), 0.0f);
    }
}

TEST (NoteControllers, SetBendValueUsesTheBendRange)
{
    NoteRig rig;
    rig.instrument().setBendValue (-0.5f);
    EXPECT_EQ (testAccess (rig.instrument()).bendValue(), -0.5f);
    EXPECT_EQ (testAccess (rig.instrument()).bendTargetRatio(), MConversions::pitchTableEntry (2400 - 100));
}

TEST (NoteControllers, TheDepthSourceDecidesWhatSetsTheLfoDepth)
{
    struct Case
    {
        int source;
        uint8_t status, data1, data2;
        float expected;
    };
    const Case cases[] = {
        { 1, 0xB0, 1, 127, 1.0f },
        { 2, 0xB0, 1, 127, 0.0f },
        { 2, 0xA0, 60, 127, 1.0f },
        { 1, 0xA0, 60, 127, 0.0f },
        { 0, 0xB0, 1, 127, 0.0f },
        { 3, 0x90, 60, 64, 226.0f / 300.0f }, // the Normal curve at 64
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source * 1000 + c.status);
        NoteRig rig;
        rig.addSample (rig.addGroup());
        rig.instrument().parameters().lfoDepthSource = c.source;
        rig.instrument().addEvent (c.status & 0xF0, 0, c.data1, c.data2, 0);
        rig.render (1);
        EXPECT_FLOAT_EQ (rig.instrument().parameters().lfoDepth, c.expected);
    }
}
