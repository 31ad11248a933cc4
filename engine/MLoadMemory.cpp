/*
 * Holds the byte limit that check() compares a piece against, none by default.
 */
#include "engine/MLoadMemory.h"

#include <atomic>
#include <limits>
#include <new>

namespace
{
constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> pieceLimit { noLimit };
} // namespace

namespace MLoadMemory
{
void failPiecesAbove (std::size_t bytes)
{
    pieceLimit.store (bytes);
}

void removeLimit()
{
    pieceLimit.store (noLimit);
}

void check (std::size_t count, std::size_t valueBytes)
{
    // Dividing the limit avoids an overflow in count * valueBytes: with a limit of 1000 and 4-byte
    // values, 250 passes and 251 throws.
    if (valueBytes != 0 && count > pieceLimit.load (std::memory_order_relaxed) / valueBytes)
        throw std::bad_alloc();
}
} // namespace MLoadMemory
