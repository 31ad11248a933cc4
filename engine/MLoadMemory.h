// The memory a load takes in large pieces: a sample's audio in memory or its
// preload. A piece that cannot be had throws std::bad_alloc, which fails that load
// like any other failed load (MInstrument::load), never the loading thread.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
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

/** Makes the values of a vector that grows without a given value uninitialised,
    rather than zero: for audio that a read writes over right away. */
template <typename Value>
struct FillLaterAllocator : std::allocator<Value>
{
    template <typename Other>
    struct rebind
    {
        using other = FillLaterAllocator<Other>;
    };

    FillLaterAllocator() = default;
    template <typename Other>
    FillLaterAllocator (const FillLaterAllocator<Other>&) noexcept
    {
    }

    template <typename Other>
    void construct (Other* at) noexcept (std::is_nothrow_default_constructible_v<Other>)
    {
        ::new ((void*) at) Other;
    }
    template <typename Other, typename... Arguments>
    void construct (Other* at, Arguments&&... arguments)
    {
        ::new ((void*) at) Other (std::forward<Arguments> (arguments)...);
    }
};

/** A sample's audio in memory. */
template <typename Value>
using Buffer = std::vector<Value, FillLaterAllocator<Value>>;

/** values = count values that the caller writes, every one, before they are read;
    or std::bad_alloc with values unchanged. */
template <typename Value>
void makeForFill (Buffer<Value>& values, std::size_t count)
{
    check (count, sizeof (Value));
    values.resize (count);
}
} // namespace MLoadMemory
