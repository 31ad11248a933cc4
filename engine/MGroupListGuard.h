// Lets any thread look a group up by its index and write into its parameter block
// without a lock, while the owner thread may replace the group list: a reader that
// arrives during a change is turned away at once, and a change waits for the
// readers already inside (they only look up a group and store a field).
#pragma once

#include <atomic>
#include <thread>

class MGroupListGuard
{
public:
    /** Any thread, never waits: true when the group list may be read until leave(). */
    bool tryEnter() noexcept
    {
        readers.fetch_add (1, std::memory_order_seq_cst);
        if (changes.load (std::memory_order_seq_cst) == 0)
            return true;
        readers.fetch_sub (1, std::memory_order_release);
        return false;
    }

    void leave() noexcept { readers.fetch_sub (1, std::memory_order_release); }

    /** Any thread: true while a change of the group list is under way. */
    bool changing() const noexcept { return changes.load (std::memory_order_seq_cst) != 0; }

    /** Owner thread, for the length of a change of the group list (nests). */
    class Change
    {
    public:
        explicit Change (MGroupListGuard& guardToUse) : guard (guardToUse)
        {
            guard.changes.fetch_add (1, std::memory_order_seq_cst);
            while (guard.readers.load (std::memory_order_seq_cst) != 0)
                std::this_thread::yield();
        }
        ~Change() { guard.changes.fetch_sub (1, std::memory_order_release); }

        Change (const Change&) = delete;
        Change& operator= (const Change&) = delete;

    private:
        MGroupListGuard& guard;
    };

private:
    std::atomic<int> readers { 0 };
    std::atomic<int> changes { 0 };
};
