// The memory a load takes in large pieces: a sample's audio in memory or its
// preload. A piece that cannot be had throws std::bad_alloc, which fails that load
// like any other failed load (MInstrument::load), never the loading thread.
#pragma once

#include <cstddef>
#include <vector>

namespace MLoadMemory
{
/** Tests: every piece larger than this many bytes fails as if memory had run out,
    in every build (sanitizer builds cannot run under an address-space limit). */
void failPiecesAbove (std::size_t bytes);
/** Tests: back to what the system gives. */
void removeLimit();

/** Throws std::bad_alloc for a piece of count values that cannot be had. */
void check (std::size_t count, std::size_t valueBytes);

/** values = count copies of value, or std::bad_alloc with values unchanged. */
template <typename Value>
void assign (std::vector<Value>& values, std::size_t count, Value value)
{
    check (count, sizeof (Value));
    values.assign (count, value);
}
} // namespace MLoadMemory
