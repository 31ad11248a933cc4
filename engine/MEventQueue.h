// The events handed to the audio thread: any thread queues, the audio thread takes
// a block's worth at the start of each block. Neither side locks or allocates.
//
// Events go into one bounded ring in the order they arrive. Taking admits them one
// by one into the block's queue as MEventAdmission says, so a block sees what it
// would had every event been admitted the moment it came. The ring is never
// allowed to hold more of a worth than the block's queue holds, which is exactly
// as many as can still matter:
//  - a queue's capacity (4096) of controllers waiting means the queue is full,
//    and a controller arriving at a full queue is dropped;
//  - as many notes mean the queue is full and every controller in it has given way
//    to the later notes, so a note arriving now is dropped;
//  - as many releases mean the queue holds nothing but releases. A release arriving
//    then is kept aside on one place per release key (a note and channel, a pedal,
//    a channel), stamped with where in the ring it came; one already there is a
//    repeat of it, which admission drops anyway.
// A producer therefore decides at once, never waiting for room.
#pragma once

#include "engine/MBoundedRing.h"
#include "engine/MEventAdmission.h"
#include "platform/QspLimits.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MEventQueue
{
public:
    /** The events a block's queue holds, and the most of each worth waiting. */
    static constexpr size_t capacity = (size_t) qsp::limits::maxQueuedEvents;

    MEventQueue();

    /** Any thread, the audio thread too; never waits. */
    void push (const EngineEvent& event) noexcept;

    /** One consumer at a time: empties due (which holds capacity events already)
        and admits into it what arrived since the last take, in arrival order. An
        event its producer is still putting in, and all that arrived after it,
        come at the next take. */
    void takeInto (std::vector<EngineEvent>& due) noexcept;

    /** What could not be kept since the queue was made. Any thread. */
    MDroppedEvents dropped() const { return droppedCounters.read(); }

private:
    static constexpr size_t worths = 3;
    /** Room for as many of every worth as may wait at once. */
    static constexpr size_t ringCapacity = 4 * capacity;
    static_assert (ringCapacity >= worths * capacity);

    /** A release that came while capacity of them were waiting. */
    struct SetAside
    {
        EngineEvent event;
        /** The ring position of the next event to come after it, and the order
            among releases set aside at the same position. */
        size_t position = 0;
        uint64_t order = 0;
    };

    struct SetAsidePlace
    {
        enum State : uint8_t
        {
            empty,
            filling,
            full
        };

        std::atomic<uint8_t> state { empty };
        SetAside release;
    };

    std::atomic<size_t>& waitingOf (const EngineEvent& event) noexcept;
    void setAside (const EngineEvent& release) noexcept;
    /** Moves the releases set aside before ring position end into taken, in order; their count. */
    size_t takeSetAside (size_t end) noexcept;

    MBoundedRing<EngineEvent, ringCapacity> ring;
    /** Events of each worth in the ring (or about to be): counted up before an
        event goes in, down once the consumer has taken it out. */
    std::atomic<size_t> waiting[worths] {};
    std::unique_ptr<SetAsidePlace[]> setAsidePlaces;
    /** Places filled and not yet taken; taking looks at the places only then. */
    std::atomic<int64_t> setAsideHeld { 0 };
    std::atomic<uint64_t> setAsideOrder { 0 };

    // The consumer's.
    std::unique_ptr<SetAside[]> taken;
    MQueueTally tally;

    MDroppedEventCounters droppedCounters;
};
