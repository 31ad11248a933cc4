// Builds embedded sample records (as instrument files carry them) for tests,
// with any header field values.
#pragma once

#include "support/WavFixture.h"

namespace qsptest
{
/** The 24-byte record header with the given fields (reserved bytes zero), then data. */
Bytes embeddedRecord (std::int32_t format, std::int32_t sampleRate, std::int32_t channels,
                      std::int64_t frames, const Bytes& data);

/** Little-endian 32-bit IEEE floats. */
Bytes floatBytes (const std::vector<float>& samples);
} // namespace qsptest
