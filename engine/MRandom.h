// The random source of the sample selection rules. Every instrument owns one, so
// instances playing on different audio threads never share generator state.
#pragma once

#include <bit>
#include <cstdint>

class MRandom
{
public:
    /** Seeded from the clock reading and the owner's address: two instruments made
        within the same clock tick still draw different sequences. */
    MRandom (double clockMs, const void* owner) noexcept
        : state (std::bit_cast<uint64_t> (clockMs) ^ (uint64_t) (uintptr_t) owner)
    {
    }

    void seed (uint64_t value) noexcept { state = value; }

    /** SplitMix64: one add and three mixing steps, full 2^64 period. */
    uint32_t next() noexcept
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (uint32_t) ((z ^ (z >> 31)) >> 32);
    }

    /** A value in [0, count), count > 0. */
    int below (int count) noexcept { return (int) (next() % (uint32_t) count); }

private:
    uint64_t state;
};
