// A bounded ring that any number of threads put items into and one thread at a
// time takes them out of, without a lock and without allocating after it is made.
// Each place carries a sequence number that says whose turn it is: a producer
// claims a place by moving the shared write position on, fills it and then
// publishes it; the consumer takes published places in order. A producer that
// finds the ring full is told so at once, never made to wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

template <typename Item, size_t capacity>
class MBoundedRing
{
    static_assert (capacity >= 2 && (capacity & (capacity - 1)) == 0, "a power of two");

public:
    MBoundedRing() : places (std::make_unique<Place[]> (capacity))
    {
        for (size_t i = 0; i < capacity; ++i)
            places[i].sequence.store (i, std::memory_order_relaxed);
    }

    MBoundedRing (const MBoundedRing&) = delete;
    MBoundedRing& operator= (const MBoundedRing&) = delete;

    /** Any thread: false, at once, when the ring already holds capacity items. */
    bool tryPush (const Item& item) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& place = places[position & mask];
            const auto sequence = place.sequence.load (std::memory_order_acquire);
            const auto lag = (std::ptrdiff_t) (sequence - position);
            if (lag == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    place.item = item;
                    place.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
            {
                return false; // the place still holds an item the consumer has not taken
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    /** Consumer: the item ahead places after the oldest, or null when there is
        none or its producer has not finished putting it in yet (it, and what came
        after it, are then taken at a later look). */
    const Item* peek (size_t ahead = 0) const noexcept
    {
        const auto position = readPosition + ahead;
        const auto& place = places[position & mask];
        if (place.sequence.load (std::memory_order_acquire) != position + 1)
            return nullptr;
        return &place.item;
    }

    /** Consumer, after peek() returned the oldest item: frees its place for the producers. */
    void pop() noexcept
    {
        places[readPosition & mask].sequence.store (readPosition + capacity, std::memory_order_release);
        ++readPosition;
    }

    /** Consumer: the position of the oldest item, counted from the first ever put in. */
    size_t readIndex() const noexcept { return readPosition; }

    /** Any thread: the position the next item put in will take. */
    size_t writeIndex() const noexcept { return writePosition.load (std::memory_order_relaxed); }

private:
    static constexpr size_t mask = capacity - 1;
    static constexpr size_t cacheLine = 64;

    struct Place
    {
        std::atomic<size_t> sequence { 0 };
        Item item {};
    };

    std::unique_ptr<Place[]> places;
    alignas (cacheLine) std::atomic<size_t> writePosition { 0 };
    /** Only the consumer moves it; consumers that take turns hand it over with
        the acquire and release of whatever decides the turn (MChangeOwner). */
    alignas (cacheLine) size_t readPosition = 0;
};
