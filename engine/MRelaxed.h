// Single-field accesses to values that other threads store into while the audio
// thread reads them (parameter block fields, meters, flags). Each access is one
// whole, untorn 32-bit (or pointer-sized) load or store with no ordering promise.
#pragma once

#include <atomic>

namespace qsp
{
template <typename T>
inline T relaxedLoad (const T& field) noexcept
{
    return std::atomic_ref<T> (const_cast<T&> (field)).load (std::memory_order_relaxed);
}

template <typename T, typename V>
inline void relaxedStore (T& field, V value) noexcept
{
    std::atomic_ref<T> (field).store (static_cast<T> (value), std::memory_order_relaxed);
}
} // namespace qsp
