// The arithmetic a voice does per output sample, written once so that the
// per-sample reference renderer and the block renderer compute the very same
// floating-point values.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_MSC_VER)
 #define QSP_ALWAYS_INLINE __forceinline
#else
 #define QSP_ALWAYS_INLINE inline __attribute__ ((always_inline))
#endif

/** The instrument-wide values a voice reads at one output sample. */
struct MFrameContext
{
    float bendRatio = 1.0f;
    float lfoOutput = 0.0f;
    float lfoDepth = 0.0f;
    bool bendMoving = false;
    bool lfoOnPitch = false;
};

/** Where voices add their output: the main pair and the auxiliary pairs, with the
    master gain and pan of each sample of the run. Index s of the arrays is output
    sample first + s. */
struct MMixTarget
{
    float* const* channels = nullptr;
    int numChannels = 0;
    int first = 0;
    const float* masterGain = nullptr;
    const float* panLeft = nullptr;
    const float* panRight = nullptr;
    /** No frame of the run bends or runs the LFO: voices keep their increments. */
    bool pitchSteady = false;
    /** Voices may render eight samples at once (MVoiceWide). */
    bool wide = false;
};

namespace MVoiceKernels
{
/** 0 Low (linear), 1 Mid (4-point Hermite), 2 High (optimal 2x 4-point); others silence.
    T is float, or Lanes to compute both channels of a frame at once with the very
    same operations per channel. */
template <int Kind, typename T = float>
QSP_ALWAYS_INLINE T interpolate (T x, T ym1, T y0, T y1, T y2) noexcept
{
    if constexpr (Kind == 0)
    {
        return y0 + (y1 - y0) * x;
    }
    else if constexpr (Kind == 1)
    {
        return ((((y0 - y1) * T (3.0f) - ym1 + y2) * T (0.5f) * x + (T (2.0f) * y1 + ym1) - (T (5.0f) * y0 + y2) * T (0.5f)) * x
                + (y1 - ym1) * T (0.5f)) * x + y0;
    }
    else if constexpr (Kind == 2)
    {
        const T z = x - T (0.5f);
        const T even1 = y0 + y1, odd1 = y1 - y0;
        const T even2 = ym1 + y2, odd2 = y2 - ym1;
        const T c0 = T (0.45868972f) * even1 + T (0.04131402f) * even2;
        const T c1 = T (0.48068026f) * odd1 + T (0.17577925f) * odd2;
        const T c2 = T (0.24614027f) * even2 - T (0.246185f) * even1;
        const T c3 = T (0.10174986f) * odd2 - T (0.36030924f) * odd1;
        return ((c3 * z + c2) * z + c1) * z + c0;
    }
    else
    {
        return T (0.0f);
    }
}

inline float interpolate (int kind, float x, float ym1, float y0, float y1, float y2) noexcept
{
    switch (kind)
    {
        case 0: return interpolate<0> (x, ym1, y0, y1, y2);
        case 1: return interpolate<1> (x, ym1, y0, y1, y2);
        case 2: return interpolate<2> (x, ym1, y0, y1, y2);
        default: return 0.0f;
    }
}

/** One frame of in-memory sample data, limited to the last frame held. */
template <bool SixteenBit>
inline void frameAt (const void* data, int channels, int64_t frames, int64_t index, float& left, float& right) noexcept
{
    if (frames <= 0)
    {
        left = right = 0.0f;
        return;
    }
    if (index >= frames)
        index = frames - 1;
    const size_t base = (size_t) index * (size_t) channels;
    if constexpr (SixteenBit)
    {
        const auto* values = static_cast<const int16_t*> (data);
        left = (float) values[base] * (1.0f / 32768.0f);
        right = channels > 1 ? (float) values[base + 1] * (1.0f / 32768.0f) : left;
    }
    else
    {
        const auto* values = static_cast<const float*> (data);
        left = values[base];
        right = channels > 1 ? values[base + 1] : left;
    }
}

/** True when the group's output bus is an auxiliary pair of the target. Compared
    as a bus number: a stored bus far out of range would overflow doubled. */
inline bool routesToAux (const MMixTarget& target, int outputBus) noexcept
{
    return outputBus >= 1 && outputBus < target.numChannels / 2;
}

/** Adds one voice frame to the main pair and to its group's auxiliary pair. */
inline void mix (const MMixTarget& target, int s, int outputBus, float l, float r) noexcept
{
    const float left = l * target.masterGain[s] * target.panLeft[s];
    const float right = r * target.masterGain[s] * target.panRight[s];
    const int i = target.first + s;
    target.channels[0][i] += left;
    if (target.numChannels > 1)
        target.channels[1][i] += right;
    if (routesToAux (target, outputBus))
    {
        target.channels[2 * outputBus][i] += left;
        target.channels[2 * outputBus + 1][i] += right;
    }
}
} // namespace MVoiceKernels
