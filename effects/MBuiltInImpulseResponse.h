// The convolution stage's built-in impulse response (44.1 kHz), in units of
// 1/32768. Its table is written by tools/irdesign.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MBuiltInImpulseResponse
{
inline constexpr size_t length = 4352;
inline constexpr float unit = 1.0f / 32768.0f;
extern const int16_t samples[length];
} // namespace MBuiltInImpulseResponse
