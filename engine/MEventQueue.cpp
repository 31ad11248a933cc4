/*
 * Producers push events into a ring, and a consumer moves them into a block's queue through
 * takeInto. Each worth has its own count of waiting events, so a flood of one worth cannot use up
 * the room of another. A release that finds no room goes to a place kept for its release key,
 * stamped with the ring's write index, and takeInto merges it back at that position. Controllers
 * and notes without room are only counted as dropped.
 */
#include "engine/MEventQueue.h"

#include <algorithm>

namespace
{
constexpr size_t releaseKeys = (size_t) MQueueTally::releaseKeyCount;
} // namespace

MEventQueue::MEventQueue()
    : setAsidePlaces (std::make_unique<SetAsidePlace[]> (releaseKeys)), taken (std::make_unique<SetAside[]> (releaseKeys))
{
}

std::atomic<size_t>& MEventQueue::waitingOf (const EngineEvent& event) noexcept
{
    return waiting[(size_t) MEventAdmission::worthOf (event)];
}

void MEventQueue::push (const EngineEvent& event) noexcept
{
    auto& waitingNow = waitingOf (event);
    // fetch_add returns the count before this event: capacity - 1 still gets in, capacity does
    // not, and the addition is then undone below.
    const bool room = waitingNow.fetch_add (1, std::memory_order_relaxed) < capacity;
    // The ring has room for capacity events of every worth, so with room it takes this one.
    if (room && ring.tryPush (event))
        return;
    waitingNow.fetch_sub (1, std::memory_order_relaxed);

    switch (MEventAdmission::worthOf (event))
    {
        case MEventAdmission::Worth::controller: droppedCounters.controllers.fetch_add (1, std::memory_order_relaxed); break;
        case MEventAdmission::Worth::note: droppedCounters.notes.fetch_add (1, std::memory_order_relaxed); break;
        case MEventAdmission::Worth::release: setAside (event); break;
    }
}

void MEventQueue::setAside (const EngineEvent& release) noexcept
{
    auto& place = setAsidePlaces[MEventAdmission::releaseKey (release)];
    auto expected = (uint8_t) SetAsidePlace::empty;
    // Another release of the key is there (or going in): this one repeats it.
    if (! place.state.compare_exchange_strong (expected, SetAsidePlace::filling, std::memory_order_acquire,
                                               std::memory_order_relaxed))
    {
        droppedCounters.repeatedReleases.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    place.release.event = release;
    place.release.position = ring.writeIndex();
    place.release.order = setAsideOrder.fetch_add (1, std::memory_order_relaxed);
    // Publishes the fields written above to the consumer, which reads them only after seeing full.
    place.state.store (SetAsidePlace::full, std::memory_order_release);
    setAsideHeld.fetch_add (1, std::memory_order_release);
}

size_t MEventQueue::takeSetAside (size_t end) noexcept
{
    // A place turns full before it is counted, so a take in between can bring the count below zero
    // for a moment; hence the signed comparison.
    if (setAsideHeld.load (std::memory_order_acquire) <= 0)
        return 0;

    size_t count = 0;
    for (size_t key = 0; key < releaseKeys; ++key)
    {
        auto& place = setAsidePlaces[key];
        // One set aside after the ring's taken part waits with what came after it.
        if (place.state.load (std::memory_order_acquire) != SetAsidePlace::full || place.release.position > end)
            continue;
        taken[count++] = place.release;
        // Only after the copy may the place be reused, since a producer can fill it at once.
        place.state.store (SetAsidePlace::empty, std::memory_order_release);
        setAsideHeld.fetch_sub (1, std::memory_order_relaxed);
    }
    std::sort (taken.get(), taken.get() + count, [] (const SetAside& a, const SetAside& b) {
        return a.position != b.position ? a.position < b.position : a.order < b.order;
    });
    return count;
}

// Works on taken and tally without a lock, so only one thread at a time may call it. Clearing due
// makes admit restart the tally.
void MEventQueue::takeInto (std::vector<EngineEvent>& due) noexcept
{
    due.clear();
    const auto admit = [&] (const EngineEvent& event) { MEventAdmission::admit (due, capacity, event, tally, droppedCounters); };

    // The part of the ring ready to take: up to the first event still going in.
    size_t ready = 0;
    while (ready < ringCapacity && ring.peek (ready) != nullptr)
        ++ready;
    const size_t first = ring.readIndex();
    const size_t setAsideCount = takeSetAside (first + ready);

    size_t next = 0;
    for (size_t position = first; position < first + ready; ++position)
    {
        // A release stamped 10 goes in after ring event 9 and before event 10.
        for (; next < setAsideCount && taken[next].position <= position; ++next)
            admit (taken[next].event);
        const auto event = *ring.peek();
        ring.pop();
        waitingOf (event).fetch_sub (1, std::memory_order_relaxed);
        admit (event);
    }
    // What remains is stamped with the end of the taken part, or the ring had nothing ready.
    for (; next < setAsideCount; ++next)
        admit (taken[next].event);
}
