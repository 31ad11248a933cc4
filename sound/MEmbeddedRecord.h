// The header of a sound stored inside an instrument file: 24 bytes, followed by
// frame count x channel count interleaved samples of 2 bytes (format 2, 16-bit
// integers) or 4 bytes (format 4, floats).
#pragma once

#include <cstddef>
#include <cstdint>

struct MEmbeddedRecordHeader
{
    static constexpr std::size_t size = 24;

    std::int32_t format = 0;       // 0
    std::int32_t sampleRate = 0;   // 4
    std::int32_t channelCount = 0; // 8, then 4 reserved bytes
    std::int64_t frameCount = 0;   // 16

    /** Bytes per sample value: 4 for format 4, else 2. */
    std::int64_t sampleBytes() const noexcept { return format == 4 ? 4 : 2; }

    static MEmbeddedRecordHeader decode (const std::uint8_t* bytes) noexcept;
    void encode (std::uint8_t* bytes) const noexcept;
};
