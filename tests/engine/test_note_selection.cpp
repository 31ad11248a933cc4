// Which samples a note plays: the selection rules of a group, its ranges, and the
// velocity that picks the sample versus the one that sets the level.
#include "support/NoteRig.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

#include <set>

using qsptest::NoteRig;
using qsptest::TestSample;

namespace
{
/** A rig with one group of the given selection rule and count full-range samples. */
struct SelectionRig : NoteRig
{
    SelectionRig (int selection, int count) : group (addGroup ([selection] (MGroupParams& p) { p.selection = selection; }))
    {
        for (int i = 0; i < count; ++i)
            addSample (group);
    }

    /** Index in the group of the single sample the note started, -1 for none or several. */
    int playIndex (int note = 60)
    {
        const auto started = play (note);
        silence();
        if (started.size() != 1)
            return -1;
        for (int i = 0; i < group.sampleCount(); ++i)
            if (group.sampleAt (i) == started[0])
                return i;
        return -1;
    }

    MGroup& group;
};
} // namespace

TEST (NoteSelection, RoundRobinFromANewGroupPlaysOneTwoZeroOne)
{
    SelectionRig rig (1, 3);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        order.push_back (rig.playIndex (i % 2 == 0 ? 60 : 64)); // one index for all cells
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 0, 1, 2 }));
}

TEST (NoteSelection, RandomRobinOverTwoSamplesNeverRepeatsTheLastOne)
{
    SelectionRig rig (2, 2);
    int previous = rig.playIndex();
    EXPECT_EQ (previous, 1); // the index starts at 0, which it moves away from
    for (int i = 0; i < 40; ++i)
    {
        const int index = rig.playIndex();
        EXPECT_NE (index, previous);
        EXPECT_GE (index, 0);
        previous = index;
    }
}

TEST (NoteSelection, RandomRulesOverOneSamplePlayItOnEveryNote)
{
    for (const int selection : { 1, 2, 3, 7 })
    {
        SCOPED_TRACE (selection);
        SelectionRig rig (selection, 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (rig.playIndex(), 0);
    }
}

TEST (NoteSelection, TotalRandomReachesEverySampleOfTheCell)
{
    SelectionRig rig (3, 3);
    std::set<int> seen;
    for (int i = 0; i < 200 && seen.size() < 3; ++i)
        seen.insert (rig.playIndex());
    EXPECT_EQ (seen, (std::set<int> { 0, 1, 2 }));
}

TEST (NoteSelection, InstrumentsDrawFromTheirOwnGenerators)
{
    MInstrument first, second;
    std::vector<uint32_t> a, b;
    for (int i = 0; i < 8; ++i)
    {
        a.push_back (testAccess (first).random().next());
        b.push_back (testAccess (second).random().next());
    }
    EXPECT_NE (a, b);
}

TEST (NoteSelection, AStackStartsEverySampleOfTheCellOnEveryNote)
{
    SelectionRig rig (0, 3);
    const std::vector<const MSample*> all { rig.group.sampleAt (0), rig.group.sampleAt (1), rig.group.sampleAt (2) };
    EXPECT_EQ (rig.play (60), all);
    rig.silence();
    EXPECT_EQ (rig.play (61), all);
}

TEST (NoteSelection, SamplesAnswerTheirOwnRangesAndTheGroupItsOwn)
{
    NoteRig rig;
    auto& group = rig.addGroup ([] (MGroupParams& p) {
        p.lowKey = 40;
        p.highKey = 80;
        p.lowVelocity = 10;
    });
    TestSample low, high;
    low.highKey = 59;
    high.lowKey = 60;
    high.lowVelocity = 100;
    auto* lowSample = &rig.addSample (group, low);
    auto* highSample = &rig.addSample (group, high);

    struct Case
    {
        int note, velocity;
        std::vector<const MSample*> expected;
    };
    const Case cases[] = {
        { 50, 64, { lowSample } },
        { 70, 120, { highSample } },
        { 70, 64, {} },  // below the high sample's velocities
        { 30, 64, {} },  // below the group's keys
        { 90, 120, {} }, // above them
        { 50, 5, {} },   // below the group's velocities
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note * 1000 + c.velocity);
        EXPECT_EQ (rig.play (c.note, c.velocity), c.expected);
        rig.silence();
    }
}

TEST (NoteSelection, FixedVelocitySetsTheLevelButThePlayedVelocityPicksTheSample)
{
    NoteRig rig;
    rig.instrument().parameters().velocityCurve = 2; // level = velocity / 127 over 48 dB
    auto& group = rig.addGroup();
    TestSample soft, loud;
    soft.highVelocity = 63;
    loud.lowVelocity = 64;
    loud.level = 0.25f;
    auto* softSample = &rig.addSample (group, soft);
    rig.addSample (group, loud);

    rig.instrument().parameters().fixedVelocity = 127;
    rig.noteOn (60, 10);
    const auto out = rig.render (8);
    ASSERT_EQ (rig.activeVoices().size(), 1u);
    EXPECT_EQ (rig.activeVoices()[0]->sample(), softSample);
    EXPECT_FLOAT_EQ (out[4], 0.5f);

    rig.silence();
    rig.instrument().parameters().fixedVelocity = 0;
    rig.noteOn (60, 10);
    EXPECT_LT (rig.render (8)[4], 0.05f);
}
