/*
 * Serialises a sample record as a fixed header followed by the caller's data, with each field
 * written low byte first through putLE. Nothing is checked against the data, so tests can make
 * records whose header disagrees with their content.
 */
#include "support/RecordFixture.h"

#include <cstring>

namespace qsptest
{
namespace
{
void putLE (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}
} // namespace

Bytes embeddedRecord (std::int32_t format, std::int32_t sampleRate, std::int32_t channels,
                      std::int64_t frames, const Bytes& data)
{
    Bytes record;
    putLE (record, (std::uint32_t) format, 4);
    putLE (record, (std::uint32_t) sampleRate, 4);
    putLE (record, (std::uint32_t) channels, 4);
    // Reserved bytes; they put the 64-bit frame count at offset 16.
    putLE (record, 0, 4);
    putLE (record, (std::uint64_t) frames, 8);
    record.insert (record.end(), data.begin(), data.end());
    return record;
}

Bytes floatBytes (const std::vector<float>& samples)
{
    Bytes out;
    for (float sample : samples)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &sample, sizeof (bits));
        putLE (out, bits, 4);
    }
    return out;
}
} // namespace qsptest
