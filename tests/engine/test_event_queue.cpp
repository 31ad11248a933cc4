// The lock-free event queue against admission straight into one vector (what a
// queue filled under a lock holds): the same events, order, offsets and drops for
// floods of every mix; and producers on three threads with a consumer taking
// blocks meanwhile lose nothing uncounted, keep each producer's order and deliver
// every release, so notes played from three threads while blocks render all end.
// Run under ThreadSanitizer by the sanitizer script.
#include "engine/MEventQueue.h"
#include "support/NoteRig.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The reference vector gets the same limit as the queue; otherwise the two would start dropping at
// different points.
constexpr size_t capacity = MEventQueue::capacity;

EngineEvent event (int status, int data1, int data2, int offset)
{
    EngineEvent e;
    e.status = (uint8_t) status;
    e.data1 = (uint8_t) data1;
    e.data2 = (uint8_t) data2;
    e.offset = offset;
    return e;
}

// Compares the offset too. The flood test numbers its events there, so two events with the same
// bytes stay distinct and a wrong choice of which one to drop shows up.
bool sameEvent (const EngineEvent& a, const EngineEvent& b)
{
    return a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 && a.offset == b.offset;
}

// One mix of events for the flood test, sent once per block.
struct FloodCase
{
    const char* name;
    int events;
    // Shares out of 100: controllers, note-ons, note-offs (the rest: pedal releases and all notes off).
    int controllers, noteOns, noteOffs;
    int noteRange; // notes drawn from, over channels
};

void PrintTo (const FloodCase& c, std::ostream* out)
{
    *out << c.name;
}

// Draws one event, with its index as the offset. Compilers may evaluate the random calls within
// one argument list in different orders, so the sequence can vary between them; that does no harm,
// as the same event goes to both sides.
EngineEvent drawn (const FloodCase& c, std::mt19937& random, int index)
{
    // The shares are stacked: with 25, 25, 25, a draw of 60 falls below 75 and gives a note-off,
    // and 80 gives a pedal release or all notes off.
    const int share = (int) (random() % 100);
    const int channel = (int) (random() % 16);
    const int note = (int) (random() % (unsigned) c.noteRange);
    // Controller numbers stay within 1 to 60, clear of the pedal at 64. Note-on velocities below
    // start at 1, because a velocity of 0 is a release.
    if (share < c.controllers)
        return event (0xB0 | channel, 1 + (int) (random() % 60), (int) (random() % 128), index);
    if (share < c.controllers + c.noteOns)
        return event (0x90 | channel, note % 128, 1 + (int) (random() % 127), index);
    // Half of the releases are note-ons with velocity 0, so both spellings of a note-off are
    // covered.
    if (share < c.controllers + c.noteOns + c.noteOffs)
        return event ((random() % 2 == 0 ? 0x80 : 0x90) | channel, note % 128, 0, index);
    // One in three is all notes off (123). The others are pedal messages with values 0 to 63,
    // which mean the pedal is up.
    return event (0xB0 | channel, random() % 3 == 0 ? 123 : 64, (int) (random() % 64), index);
}

class EventQueueFlood : public ::testing::TestWithParam<FloodCase>
{
};
} // namespace

// Feeds the same events to the queue and to plain admission on a single thread, then compares
// content, order and drop counts after each block.
TEST_P (EventQueueFlood, TakesWhatAdmissionIntoOneVectorKeeps)
{
    const auto& c = GetParam();
    // The fixed seed makes a failure repeatable.
    std::mt19937 random (1234);
    MEventQueue queue;
    std::vector<EngineEvent> reference, taken;
    reference.reserve (capacity);
    taken.reserve (capacity);
    MQueueTally referenceTally;
    MDroppedEventCounters referenceDropped;

    // Three rounds check that a take leaves the queue ready for the next block. Only the reference
    // vector is cleared; the tally and the drop counts carry on, so the counts compared are
    // running totals.
    for (int block = 0; block < 3; ++block)
    {
        SCOPED_TRACE (block);
        reference.clear();
        for (int i = 0; i < c.events; ++i)
        {
            const auto e = drawn (c, random, i);
            queue.push (e);
            MEventAdmission::admit (reference, capacity, e, referenceTally, referenceDropped);
        }
        queue.takeInto (taken);

        ASSERT_EQ (taken.size(), reference.size());
        for (size_t i = 0; i < taken.size(); ++i)
            ASSERT_TRUE (sameEvent (taken[i], reference[i])) << "place " << i;
        const auto counts = queue.dropped(), expected = referenceDropped.read();
        EXPECT_EQ (counts.controllers, expected.controllers);
        EXPECT_EQ (counts.notes, expected.notes);
        EXPECT_EQ (counts.repeatedReleases, expected.repeatedReleases);
    }
    // The vector still holds the last block here, so this also checks that taking from an empty
    // queue clears it.
    queue.takeInto (taken);
    EXPECT_TRUE (taken.empty());
}

// Sizes are multiples of the capacity so that the queue overflows, except for the 40 events of the
// first case. A range of 8 notes over 16 channels has just 128 keys, so releases repeat often; the
// full range has 2048.
INSTANTIATE_TEST_SUITE_P (
    Mixes, EventQueueFlood,
    ::testing::Values (FloodCase { "FewEvents", 40, 30, 30, 30, 128 },
                       FloodCase { "ControllersAlone", 4 * (int) capacity, 100, 0, 0, 128 },
                       FloodCase { "NotesThenControllers", 3 * (int) capacity, 45, 50, 4, 128 },
                       FloodCase { "ReleasesOfFewKeys", 3 * (int) capacity, 10, 10, 70, 8 },
                       FloodCase { "ReleasesOfEveryKey", 4 * (int) capacity, 5, 5, 85, 128 },
                       FloodCase { "EvenMix", 5 * (int) capacity, 25, 25, 25, 128 }),
    [] (const auto& test) { return std::string (test.param.name); });

namespace
{
constexpr int producers = 3;
constexpr int eventsPerProducer = 60000;
/** Fewer releases than a block's queue holds, from all producers together: every
    one of them must arrive, however the takes fall. */
constexpr int releaseEvery = 50;
constexpr int releasesPerProducer = eventsPerProducer / releaseEvery;
// 60000 / 50 is 1200 releases for each producer, 3600 together. Raising the number of producers or
// events must keep this below the capacity, or releases could be dropped and the tests'
// expectations would no longer hold.
static_assert (producers * releasesPerProducer < (int) capacity);

/** Producer p's event number i: on channel p, the number in the offset. */
EngineEvent producedEvent (int producer, int i)
{
    // The release test comes first, so 150 is a release although it divides by 3. Of the rest, 3
    // is a note-on and 1 a controller.
    if (i % releaseEvery == 0)
        return event (0x80 | producer, i % 128, 0, i);
    return i % 3 == 0 ? event (0x90 | producer, i % 128, 100, i) : event (0xB0 | producer, 1, i % 128, i);
}

/** How many events of each worth one producer queues. */
std::array<uint64_t, 3> producedByWorth()
{
    // The kind of an event depends on its number alone, so counting for producer 0 serves them
    // all: 1200 releases, 19600 notes and 39200 controllers.
    std::array<uint64_t, 3> counts {};
    for (int i = 0; i < eventsPerProducer; ++i)
        ++counts[(size_t) MEventAdmission::worthOf (producedEvent (0, i))];
    return counts;
}
} // namespace

TEST (ConcurrencyEventQueue, ThreeProducersAndATakingConsumerLoseNothingUncounted)
{
    const auto produced = producedByWorth();
    constexpr auto controller = (size_t) MEventAdmission::Worth::controller;
    constexpr auto note = (size_t) MEventAdmission::Worth::note;
    constexpr auto release = (size_t) MEventAdmission::Worth::release;
    ASSERT_EQ (produced[release], (uint64_t) releasesPerProducer);
    MEventQueue queue;
    std::atomic<int> producing { producers };
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&queue, &producing, p] {
            for (int i = 0; i < eventsPerProducer; ++i)
                queue.push (producedEvent (p, i));
            producing.fetch_sub (1);
        });

    std::vector<EngineEvent> due;
    due.reserve (capacity);
    // Starts at -1 so that offset 0 counts as in order.
    int lastOffset[producers] = { -1, -1, -1 };
    std::array<uint64_t, 3> delivered {};
    int outOfOrder = 0, oversized = 0;
    // Takes one block and tallies it, returning whether it held anything. The low four bits of the
    // status tell the producer. Offsets must strictly rise, so a duplicate counts as out of order
    // too.
    const auto take = [&] {
        queue.takeInto (due);
        oversized += due.size() > capacity ? 1 : 0;
        for (const auto& e : due)
        {
            const int p = e.status & 0x0F;
            outOfOrder += e.offset > lastOffset[p] ? 0 : 1;
            lastOffset[p] = e.offset;
            ++delivered[(size_t) MEventAdmission::worthOf (e)];
        }
        return ! due.empty();
    };
    while (producing.load() > 0)
        take();
    // Producers may push after the last take of the loop above. Once they are joined nothing more
    // can arrive, so taking until a block comes back empty collects all that is left.
    for (auto& thread : threads)
        thread.join();
    while (take())
    {
    }

    EXPECT_EQ (oversized, 0);
    EXPECT_EQ (outOfOrder, 0) << "each producer's events arrive in the order it queued them";
    const auto dropped = queue.dropped();
    EXPECT_EQ (delivered[release], producers * produced[release]) << "every release arrives";
    EXPECT_EQ (dropped.repeatedReleases, 0u);
    // Notes and controllers may be dropped, but each one must be either delivered or counted:
    // 58800 notes and 117600 controllers in all.
    EXPECT_EQ (delivered[note] + dropped.notes, producers * produced[note]);
    EXPECT_EQ (delivered[controller] + dropped.controllers, producers * produced[controller]);
}

TEST (ConcurrencyEventQueue, NotesPlayedFromThreeThreadsWhileBlocksRenderAllEnd)
{
    qsptest::NoteRig rig (16);
    rig.addSample (rig.addGroup());
    auto& instrument = rig.instrument();
    // One note-off per note keeps the releases of all threads at 3600, below the capacity, even if
    // they all fell into one block.
    constexpr int notesPerProducer = releasesPerProducer;

    std::atomic<int> producing { producers };
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&instrument, &producing, p] {
            for (int i = 0; i < notesPerProducer; ++i)
            {
                // The producers start 40 notes apart and use channels of their own, so no release
                // can end another thread's note.
                const int note = (p * 40 + i) % 128;
                instrument.addEvent (0x90, p, note, 100, i % 64);
                instrument.addEvent (0xB0, p, 1, i % 128, i % 64);
                instrument.addEvent (0x80, p, note, 0, i % 64);
            }
            producing.fetch_sub (1);
        });
    // Blocks are 64 frames long, which matches the event offsets of 0 to 63.
    while (producing.load() > 0)
        rig.render (64);
    for (auto& thread : threads)
        thread.join();
    // Plays what was queued after the last block of the loop; without it the final note-offs might
    // still be waiting.
    rig.render (64);

    // Note-ons may have been dropped, so the number of voices is not checked, just that each one
    // still active is on its way out.
    for (const auto* voice : rig.activeVoices())
        EXPECT_TRUE (voice->isReleasing()) << "note " << voice->note() << " was never ended";
    EXPECT_EQ (instrument.droppedEvents().repeatedReleases, 0u);
}
