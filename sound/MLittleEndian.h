// Little-endian field access for the stored formats (WAV chunks, embedded records).
// Sample data itself is moved as raw memory, which needs a little-endian machine.
#pragma once

#include <bit>
#include <cstdint>

static_assert (std::endian::native == std::endian::little,
               "sample data is read and written as raw little-endian memory");

namespace qsp
{
inline std::uint16_t loadLE16 (const std::uint8_t* bytes) noexcept
{
    return (std::uint16_t) (bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t loadLE32 (const std::uint8_t* bytes) noexcept
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8)
         | ((std::uint32_t) bytes[2] << 16) | ((std::uint32_t) bytes[3] << 24);
}

inline std::uint64_t loadLE64 (const std::uint8_t* bytes) noexcept
{
    return (std::uint64_t) loadLE32 (bytes) | ((std::uint64_t) loadLE32 (bytes + 4) << 32);
}

inline void storeLE32 (std::uint8_t* bytes, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (std::uint8_t) (value >> (8 * i));
}

inline void storeLE64 (std::uint8_t* bytes, std::uint64_t value) noexcept
{
    storeLE32 (bytes, (std::uint32_t) value);
    storeLE32 (bytes + 4, (std::uint32_t) (value >> 32));
}
} // namespace qsp
