// The constants of the ".qse" instrument file, shared by the reader and by the
// tool that writes and inspects such files.
#pragma once

#include "sound/MEmbeddedRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace MInstrumentFileFormat
{
inline constexpr char magic[4] = { 'Q', 'S', 'E', ' ' };
inline constexpr std::int32_t minimumVersion = 200;
/** The version the tool writes. */
inline constexpr std::int32_t currentVersion = 200;

/** The fewest bytes a group (empty name, block, sample count) and a sample (empty
    name, block) can take; a count beyond what the remaining bytes could hold is
    malformed. */
inline constexpr std::int64_t minGroupBytes = 1 + 580 + 4;
inline constexpr std::int64_t minSampleBytes = 1 + 608;

/** The bytes an embedded record occupies when the instrument's sample width is the
    given one: 24 + width x channels x frames. Nothing for negative counts or a
    size beyond 64 bits. */
inline std::optional<std::int64_t> recordBytes (const MEmbeddedRecordHeader& header, bool sixteenBit)
{
    const std::int64_t width = sixteenBit ? 2 : 4;
    if (header.channelCount < 0 || header.frameCount < 0)
        return std::nullopt;
    const std::int64_t frameBytes = width * header.channelCount;
    const std::int64_t limit = INT64_MAX - (std::int64_t) MEmbeddedRecordHeader::size;
    if (frameBytes > 0 && header.frameCount > limit / frameBytes)
        return std::nullopt;
    return (std::int64_t) MEmbeddedRecordHeader::size + frameBytes * header.frameCount;
}

/** The record format (2: 16-bit integers, 4: floats) an instrument of that width stores. */
constexpr std::int32_t recordFormat (bool sixteenBit) { return sixteenBit ? 2 : 4; }
} // namespace MInstrumentFileFormat
