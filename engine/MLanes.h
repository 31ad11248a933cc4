// Four single-precision lanes with the arithmetic operators, so a formula
// written for float can run on several values at once with exactly the same
// operations per lane (IEEE single precision, no fused multiply-add).
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QSP_HAS_LANES 1
#else
 #define QSP_HAS_LANES 0
#endif

#if QSP_HAS_LANES
struct Lanes
{
    __m128 v;

    Lanes() = default;
    explicit Lanes (float value) noexcept : v (_mm_set1_ps (value)) {}
    explicit Lanes (__m128 value) noexcept : v (value) {}
    /** Lane 0 and lane 1; the other two are zero. */
    static Lanes pair (float first, float second) noexcept { return Lanes (_mm_setr_ps (first, second, 0.0f, 0.0f)); }

    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return Lanes (_mm_add_ps (a.v, b.v)); }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { return Lanes (_mm_sub_ps (a.v, b.v)); }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return Lanes (_mm_mul_ps (a.v, b.v)); }
};
#endif

#if QSP_HAS_LANES
#include "engine/MVoiceKernels.h"

namespace MVoiceKernels
{
/** Interpolates both channels of interleaved stereo data at frame i + x, with
    frames i - 1 to i + 2 inside the data: the four frames lie side by side, so two
    vector loads hold them all, converted with the same operations as one value at
    a time. */
template <int Kind, bool SixteenBit>
inline void interpolateStereo (const void* data, int64_t i, float x, float& left, float& right) noexcept
{
    __m128 early, late;
    if constexpr (SixteenBit)
    {
        const auto raw = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (static_cast<const int16_t*> (data) + (i - 1) * 2));
        const __m128 scale = _mm_set1_ps (1.0f / 32768.0f);
        early = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpacklo_epi16 (raw, raw), 16)), scale);
        late = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpackhi_epi16 (raw, raw), 16)), scale);
    }
    else
    {
        const float* base = static_cast<const float*> (data) + (i - 1) * 2;
        early = _mm_loadu_ps (base);
        late = _mm_loadu_ps (base + 4);
    }
    const Lanes both = interpolate<Kind, Lanes> (Lanes (x), Lanes (early), Lanes (_mm_movehl_ps (early, early)),
                                                 Lanes (late), Lanes (_mm_movehl_ps (late, late)));
    left = both.lane0();
    right = both.lane1();
}
} // namespace MVoiceKernels
#endif
