// More events in one block than the queue holds: controllers give way to notes,
// notes to releases, and a note-off or a pedal release is never lost.
#include "engine/MEventAdmission.h"
#include "platform/QspLimits.h"
#include "support/NoteRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using qsptest::NoteRig;

namespace
{
constexpr int capacity = qsp::limits::maxQueuedEvents;

EngineEvent event (int status, int data1, int data2)
{
    EngineEvent e;
    e.status = (uint8_t) status;
    e.data1 = (uint8_t) data1;
    e.data2 = (uint8_t) data2;
    return e;
}

bool sameEvent (const EngineEvent& a, const EngineEvent& b)
{
    return a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2;
}

struct OverflowCase
{
    const char* name;
    EngineEvent (*filler) (int index); // what fills the queue
    EngineEvent arriving;
    bool kept;
    MDroppedEvents expected;
    EngineEvent (*firstAfter) (int index); // what the queue starts with afterwards
};

void PrintTo (const OverflowCase& c, std::ostream* out)
{
    *out << c.name;
}

EngineEvent modWheel (int i) { return event (0xB0, 1, i % 128); }
EngineEvent noteOnOf (int i) { return event (0x90, i % 128, 100); }
EngineEvent noteOffOf (int i) { return event (0x80 | ((i / 128) % 16), i % 128, 0); }
EngineEvent modWheelShifted (int i) { return modWheel (i + 1); }
EngineEvent noteOnShifted (int i) { return noteOnOf (i + 1); }

class EventOverflow : public ::testing::TestWithParam<OverflowCase>
{
};
} // namespace

TEST_P (EventOverflow, TheEventsThatMatterLeastGiveWay)
{
    const auto& c = GetParam();
    std::vector<EngineEvent> queue;
    queue.reserve ((size_t) capacity);
    MQueueTally tally;
    MDroppedEventCounters dropped;
    for (int i = 0; i < capacity; ++i)
        MEventAdmission::admit (queue, (size_t) capacity, c.filler (i), tally, dropped);
    ASSERT_EQ (dropped.read().total(), 0u);
    const auto* storage = queue.data();

    MEventAdmission::admit (queue, (size_t) capacity, c.arriving, tally, dropped);

    EXPECT_EQ ((int) queue.size(), capacity);
    EXPECT_EQ (queue.data(), storage) << "the queue's storage must never grow";
    EXPECT_EQ (sameEvent (queue.back(), c.arriving), c.kept);
    const auto counts = dropped.read();
    EXPECT_EQ (counts.controllers, c.expected.controllers);
    EXPECT_EQ (counts.notes, c.expected.notes);
    EXPECT_EQ (counts.repeatedReleases, c.expected.repeatedReleases);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (sameEvent (queue[(size_t) i], c.firstAfter (i))) << "place " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, EventOverflow,
    ::testing::Values (
        // A release pushes out the oldest controller.
        OverflowCase { "NoteOffAfterControllers", modWheel, event (0x80, 60, 0), true, { 1, 0, 0 }, modWheelShifted },
        OverflowCase { "PedalUpAfterControllers", modWheel, event (0xB0, 64, 0), true, { 1, 0, 0 }, modWheelShifted },
        OverflowCase { "AllNotesOffAfterControllers", modWheel, event (0xB0, 123, 0), true, { 1, 0, 0 }, modWheelShifted },
        OverflowCase { "VelocityZeroAfterNotes", noteOnOf, event (0x90, 60, 0), true, { 0, 1, 0 }, noteOnShifted },
        // A note pushes out a controller, but not another note.
        OverflowCase { "NoteOnAfterControllers", modWheel, event (0x90, 60, 90), true, { 1, 0, 0 }, modWheelShifted },
        OverflowCase { "NoteOnAfterNotes", noteOnOf, event (0x90, 60, 90), false, { 0, 1, 0 }, noteOnOf },
        // A controller pushes out nothing, and the pedal going down is one.
        OverflowCase { "ControllerAfterControllers", modWheel, event (0xB0, 7, 90), false, { 1, 0, 0 }, modWheel },
        OverflowCase { "PedalDownAfterNotes", noteOnOf, event (0xB0, 64, 127), false, { 1, 0, 0 }, noteOnOf },
        // Releases only: a repeat is not needed, a new one makes room by dropping
        // a release that a later one repeats.
        OverflowCase { "RepeatedNoteOffAfterNoteOffs", noteOffOf, event (0x80, 5, 0), false, { 0, 0, 1 }, noteOffOf },
        OverflowCase { "NewPedalUpAfterNoteOffs", noteOffOf, event (0xB0, 64, 0), true, { 0, 0, 1 }, noteOffOf }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST (EventOverflow, ANoteOffBehindAFloodOfControllersStillEndsTheNote)
{
    NoteRig rig;
    auto& group = rig.addGroup();
    rig.addSample (group);
    rig.noteOn (60, 100, 0);
    for (int i = 0; i < 3 * capacity; ++i)
        rig.controller (1, i % 128, 1);
    rig.noteOff (60, 2);
    rig.controller (64, 127, 3);
    rig.controller (64, 0, 4);
    rig.render (64);

    // The pedal going down was a controller too many; its release was not.
    const auto voices = rig.activeVoices();
    ASSERT_EQ (voices.size(), 1u);
    EXPECT_TRUE (voices[0]->isReleasing());
    EXPECT_FALSE (voices[0]->isHeld());
    const auto dropped = rig.instrument().droppedEvents();
    EXPECT_EQ (dropped.controllers, (uint64_t) (2 * capacity + 4));
    EXPECT_EQ (dropped.total(), dropped.controllers);
}
