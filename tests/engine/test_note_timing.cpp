// When queued events are handled inside a block: at their sample, in queue order,
// the rest at the last sample, offset -1 at the start of the next block.
#include "support/NoteRig.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

using qsptest::NoteRig;

namespace
{
// Queues notes at chosen offsets and finds the sample at which each was handled by reading the
// rendered block. One voice at full velocity gives 0.5 and silence gives 0.0, so the first value
// above zero marks the start. The shared rig holds one group with one sample that answers the
// notes played.
struct TimingRig : NoteRig
{
    TimingRig()
    {
        auto& group = addGroup();
        addSample (group);
    }
};
} // namespace

TEST (NoteTiming, NoteOnAndOffInOneBlockStartAndReleaseAtTheirSamples)
{
    TimingRig rig;
    rig.noteOn (60, 127, 10);
    rig.noteOff (60, 20);
    const auto out = rig.render (64);

    // The start and the release each fall exactly on their offset: sample 10 is already at full
    // level, and sample 20 is already lower than sample 19.
    EXPECT_EQ (out[9], 0.0f);
    EXPECT_EQ (out[10], 0.5f);
    EXPECT_EQ (out[19], 0.5f);
    EXPECT_LT (out[20], 0.5f);
    EXPECT_LT (out[21], out[20]);
    ASSERT_EQ (rig.activeVoices().size(), 1u);
    EXPECT_TRUE (rig.activeVoices()[0]->isReleasing());
}

TEST (NoteTiming, OffsetPastTheBlockEndIsHandledAtTheLastSample)
{
    TimingRig rig;
    rig.noteOn (60, 127, 1000);
    const auto out = rig.render (512);
    EXPECT_EQ (out[510], 0.0f);
    EXPECT_EQ (out[511], 0.5f);
}

TEST (NoteTiming, ALaterEventWithASmallerOffsetWaitsBehindTheEarlierOne)
{
    TimingRig rig;
    rig.noteOn (60, 127, 30);
    // The queue is not sorted by offset. The event for sample 5 is reached only after the one for
    // sample 30, and by then it is overdue and handled at once.
    rig.noteOn (60, 127, 5);
    const auto out = rig.render (64);
    EXPECT_EQ (out[29], 0.0f);
    EXPECT_EQ (out[30], 1.0f); // both voices from sample 30
}

TEST (NoteTiming, OffsetMinusOneIsDueAtTheFirstSampleOfTheNextBlock)
{
    TimingRig rig;
    rig.noteOn (60, 127, -1);
    const auto out = rig.render (64);
    EXPECT_EQ (out[0], 0.5f);
}

TEST (NoteTiming, EventsQueuedWhileSuspendedWaitForRenderingToResume)
{
    TimingRig rig;
    testAccess (rig.instrument()).suspended() = true;
    rig.noteOn (60, 127, 3);
    // Suspended rendering gives silence and leaves the queue alone, so the same note starts at its
    // offset 3 once rendering resumes.
    EXPECT_EQ (rig.render (64)[3], 0.0f);
    EXPECT_TRUE (rig.activeVoices().empty());

    testAccess (rig.instrument()).suspended() = false;
    EXPECT_EQ (rig.render (64)[3], 0.5f);
}

TEST (NoteTiming, ANoteWithoutAnActiveGroupOrASampleInItsCellStartsNothing)
{
    NoteRig rig;
    auto& manual = rig.addGroup ([] (MGroupParams& p) { p.activation = 5; });
    rig.addSample (manual);
    auto& always = rig.addGroup();
    qsptest::TestSample high;
    high.lowKey = 70;
    rig.addSample (always, high);

    EXPECT_TRUE (rig.play (60).empty());
    EXPECT_FALSE (rig.instrument().isGroupActive (&manual));
    EXPECT_EQ (rig.play (72).size(), 1u);
}
