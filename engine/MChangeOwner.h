// Decides which thread applies the queued group changes at any moment: the audio
// thread for the length of each block, or, while audio has been idle, the thread
// that queued them. A claim never waits: whoever finds the other inside gives up
// for now, so the two never change the active list at once and the audio thread
// takes no lock.
#pragma once

#include <atomic>
#include <cstdint>

class MChangeOwner
{
public:
    enum class Applier : uint8_t
    {
        nobody,
        audioThread,
        otherThread
    };

    /** True when the applier now owns the changes, until release(). Never waits. */
    bool tryClaim (Applier applier) noexcept
    {
        auto expected = Applier::nobody;
        return owner.compare_exchange_strong (expected, applier, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void release() noexcept { owner.store (Applier::nobody, std::memory_order_release); }

private:
    std::atomic<Applier> owner { Applier::nobody };
};
