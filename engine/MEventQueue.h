// The events handed to the audio thread: any thread queues, the audio thread takes
// a block's worth at the start of each block. Neither side locks or allocates.
//
// Queuing only files an event by worth (MEventAdmission) into a bounded ring of
// its own, stamped with its place in the order of arrival. Taking merges the rings
// back into that order and admits the events one by one into the block's queue,
// as MEventAdmission says; so a block sees what it would had every event been
// admitted the moment it came. The rings hold as many events as a block's queue,
// which is exactly as many as could still matter when they are full:
//  - 4096 controllers already waiting mean the queue is full, and a controller
//    arriving at a full queue is dropped;
//  - 4096 notes mean the queue is full and every controller in it has given way
//    to the later notes, so a note arriving now is dropped;
//  - 4096 releases mean the queue holds nothing but releases. A release arriving
//    then is kept on one place per release key (a note and channel, a pedal, a
//    channel): one already there is a repeat of it, which admission drops anyway.
#pragma once

#include "engine/MBoundedRing.h"
#include "engine/MEventAdmission.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MEventQueue
{
public:
    /** The events a block's queue holds, and each ring. */
    static constexpr size_t capacity = 4096;

    MEventQueue();

    /** Any thread, the audio thread too; never waits. */
    void push (const EngineEvent& event) noexcept;

    /** One consumer at a time: empties due (which holds capacity events already)
        and admits into it what arrived since the last take, in arrival order.
        What its producer is still putting in comes at the next take. */
    void takeInto (std::vector<EngineEvent>& due) noexcept;

    /** What could not be kept since the queue was made. Any thread. */
    MDroppedEvents dropped() const { return droppedCounters.read(); }

private:
    struct Arrival
    {
        EngineEvent event;
        uint64_t order = 0;
    };

    /** A release that found its ring full, kept on the place of its key. */
    struct OverflowPlace
    {
        enum State : uint8_t
        {
            empty,
            filling,
            full
        };

        std::atomic<uint8_t> state { empty };
        Arrival arrival;
    };

    void pushOverflowRelease (const Arrival& arrival) noexcept;
    /** Moves the overflowed releases into overflowTaken, oldest first; their count. */
    size_t takeOverflow() noexcept;

    MBoundedRing<Arrival, capacity> releases, notes, controllers;
    std::unique_ptr<OverflowPlace[]> overflow;
    /** Overflow places filled and not yet taken; taking looks at them only then. */
    std::atomic<int64_t> overflowHeld { 0 };
    std::atomic<uint64_t> arrivals { 0 };

    // The consumer's.
    std::unique_ptr<Arrival[]> overflowTaken;
    MQueueTally tally;

    MDroppedEventCounters droppedCounters;
};
