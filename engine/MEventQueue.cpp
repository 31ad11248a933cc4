#include "engine/MEventQueue.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr size_t releaseKeys = (size_t) MQueueTally::releaseKeyCount;
} // namespace

MEventQueue::MEventQueue()
    : overflow (std::make_unique<OverflowPlace[]> (releaseKeys)), overflowTaken (std::make_unique<Arrival[]> (releaseKeys))
{
}

void MEventQueue::push (const EngineEvent& event) noexcept
{
    Arrival arrival;
    arrival.event = event;
    arrival.order = arrivals.fetch_add (1, std::memory_order_relaxed);

    using Worth = MEventAdmission::Worth;
    switch (MEventAdmission::worthOf (event))
    {
        case Worth::controller:
            if (! controllers.tryPush (arrival))
                droppedCounters.controllers.fetch_add (1, std::memory_order_relaxed);
            break;
        case Worth::note:
            if (! notes.tryPush (arrival))
                droppedCounters.notes.fetch_add (1, std::memory_order_relaxed);
            break;
        case Worth::release:
            if (! releases.tryPush (arrival))
                pushOverflowRelease (arrival);
            break;
    }
}

void MEventQueue::pushOverflowRelease (const Arrival& arrival) noexcept
{
    auto& place = overflow[MEventAdmission::releaseKey (arrival.event)];
    auto expected = (uint8_t) OverflowPlace::empty;
    // Another release of the key is there (or going in): this one repeats it.
    if (! place.state.compare_exchange_strong (expected, OverflowPlace::filling, std::memory_order_acquire,
                                               std::memory_order_relaxed))
    {
        droppedCounters.repeatedReleases.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    place.arrival = arrival;
    place.state.store (OverflowPlace::full, std::memory_order_release);
    overflowHeld.fetch_add (1, std::memory_order_release);
}

size_t MEventQueue::takeOverflow() noexcept
{
    if (overflowHeld.load (std::memory_order_acquire) <= 0)
        return 0;

    size_t count = 0;
    for (size_t key = 0; key < releaseKeys; ++key)
    {
        auto& place = overflow[key];
        if (place.state.load (std::memory_order_acquire) != OverflowPlace::full)
            continue;
        overflowTaken[count++] = place.arrival;
        place.state.store (OverflowPlace::empty, std::memory_order_release);
        overflowHeld.fetch_sub (1, std::memory_order_relaxed);
    }
    std::sort (overflowTaken.get(), overflowTaken.get() + count,
               [] (const Arrival& a, const Arrival& b) { return a.order < b.order; });
    return count;
}

void MEventQueue::takeInto (std::vector<EngineEvent>& due) noexcept
{
    due.clear();
    const size_t overflowCount = takeOverflow();
    size_t overflowNext = 0;

    MBoundedRing<Arrival, capacity>* const rings[] = { &releases, &notes, &controllers };
    // Each ring gives at most its capacity per take, so producers that keep
    // queuing cannot keep the consumer here.
    size_t taken[std::size (rings)] = {};

    for (;;)
    {
        const Arrival* oldest = nullptr;
        size_t from = std::size (rings);
        for (size_t r = 0; r < std::size (rings); ++r)
        {
            if (taken[r] == capacity)
                continue;
            const auto* head = rings[r]->front();
            if (head != nullptr && (oldest == nullptr || head->order < oldest->order))
            {
                oldest = head;
                from = r;
            }
        }
        if (overflowNext < overflowCount && (oldest == nullptr || overflowTaken[overflowNext].order < oldest->order))
        {
            MEventAdmission::admit (due, capacity, overflowTaken[overflowNext++].event, tally, droppedCounters);
            continue;
        }
        if (oldest == nullptr)
            return;

        MEventAdmission::admit (due, capacity, oldest->event, tally, droppedCounters);
        rings[from]->pop();
        ++taken[from];
    }
}
