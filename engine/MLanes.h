// Four single-precision lanes with the arithmetic operators, so a formula
// written for float can run on several values at once with exactly the same
// operations per lane (IEEE single precision, no fused multiply-add).
#pragma once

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
