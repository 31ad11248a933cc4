// Four consecutive output samples of one voice at once: the interpolation, the
// envelope, the gains and the mix run with one sample per vector lane, with
// exactly the operations the one-sample step does per value (IEEE single
// precision and the same double-precision gain products, no fused multiply-add).
#pragma once

#include "engine/MLanes.h"
#include "engine/MVoiceKernels.h"

#include <cstdint>

/** Where up to eight consecutive output samples of a voice read its sample data,
    with the envelope and the gains each of them is multiplied by. */
struct MRunPlan
{
    static constexpr int capacity = 8;
    alignas (32) double at[capacity]; // the positions read, in frames of the data
    alignas (32) int32_t index[capacity];
    alignas (32) float fraction[capacity];
    alignas (32) float envelope[capacity];
    alignas (32) double leftGain[capacity];
    alignas (32) double rightGain[capacity];
    /** Gains at their targets, which are single-precision values: the products
        with them are then the same in single precision. */
    bool gainsSettled = false;
};

/** The sample data a voice reads while its four-frame windows stay inside it. */
struct MRunSource
{
    const void* data = nullptr; // nullptr: render one sample at a time
    int channels = 0;
    int64_t available = 0;      // frames in data, fewer than 2^31 - 8 with firstFrame
    /** Streaming voices read at their ring position, counted from firstFrame, and
        leave the fast path before it reaches ringLimit. */
    double* ring = nullptr;
    int64_t firstFrame = 0;
    double ringLimit = 0.0;
};

#if QSP_HAS_LANES
namespace MVoiceQuads
{
/** Frames i - 1 to i + 2 of one channel, a sample per lane. */
struct Window
{
    __m128 ym1, y0, y1, y2;
};

inline __m128 widenLow16 (__m128i values) noexcept
{
    return _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpacklo_epi16 (values, values), 16));
}

inline __m128 widenHigh16 (__m128i values) noexcept
{
    return _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpackhi_epi16 (values, values), 16));
}

template <bool SixteenBit>
inline void gatherStereo (const void* data, const int32_t* index, Window& left, Window& right) noexcept
{
    if constexpr (SixteenBit)
    {
        // Each row holds the four frames of one sample as 32-bit (left, right) pairs.
        const auto* values = static_cast<const int16_t*> (data);
        const auto row = [values, index] (int k)
        { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (values + (ptrdiff_t) (index[k] - 1) * 2)); };
        const __m128i r0 = row (0), r1 = row (1), r2 = row (2), r3 = row (3);
        const __m128i t0 = _mm_unpacklo_epi32 (r0, r1), t1 = _mm_unpacklo_epi32 (r2, r3);
        const __m128i t2 = _mm_unpackhi_epi32 (r0, r1), t3 = _mm_unpackhi_epi32 (r2, r3);
        const __m128i pairs[4] = { _mm_unpacklo_epi64 (t0, t1), _mm_unpackhi_epi64 (t0, t1),
                                   _mm_unpacklo_epi64 (t2, t3), _mm_unpackhi_epi64 (t2, t3) };
        const __m128 scale = _mm_set1_ps (1.0f / 32768.0f);
        __m128 l[4], r[4];
        for (int f = 0; f < 4; ++f)
        {
            l[f] = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srai_epi32 (_mm_slli_epi32 (pairs[f], 16), 16)), scale);
            r[f] = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srai_epi32 (pairs[f], 16)), scale);
        }
        left = { l[0], l[1], l[2], l[3] };
        right = { r[0], r[1], r[2], r[3] };
    }
    else
    {
        const auto* values = static_cast<const float*> (data);
        __m128 early[4], late[4];
        for (int k = 0; k < 4; ++k)
        {
            early[k] = _mm_loadu_ps (values + (ptrdiff_t) (index[k] - 1) * 2);
            late[k] = _mm_loadu_ps (values + (ptrdiff_t) (index[k] - 1) * 2 + 4);
        }
        _MM_TRANSPOSE4_PS (early[0], early[1], early[2], early[3]);
        _MM_TRANSPOSE4_PS (late[0], late[1], late[2], late[3]);
        left = { early[0], early[2], late[0], late[2] };
        right = { early[1], early[3], late[1], late[3] };
    }
}

template <bool SixteenBit>
inline void gatherMono (const void* data, const int32_t* index, Window& mono) noexcept
{
    if constexpr (SixteenBit)
    {
        const auto* values = static_cast<const int16_t*> (data);
        const auto row = [values, index] (int k)
        { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (values + (ptrdiff_t) index[k] - 1)); };
        const __m128i u0 = _mm_unpacklo_epi16 (row (0), row (1)), u1 = _mm_unpacklo_epi16 (row (2), row (3));
        const __m128i early = _mm_unpacklo_epi32 (u0, u1), late = _mm_unpackhi_epi32 (u0, u1);
        const __m128 scale = _mm_set1_ps (1.0f / 32768.0f);
        mono = { _mm_mul_ps (widenLow16 (early), scale), _mm_mul_ps (widenHigh16 (early), scale),
                 _mm_mul_ps (widenLow16 (late), scale), _mm_mul_ps (widenHigh16 (late), scale) };
    }
    else
    {
        const auto* values = static_cast<const float*> (data);
        __m128 rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = _mm_loadu_ps (values + (ptrdiff_t) index[k] - 1);
        _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
        mono = { rows[0], rows[1], rows[2], rows[3] };
    }
}

/** The interpolated value, or the frame itself where the position is whole. */
template <int Kind>
inline __m128 interpolate (__m128 x, const Window& w) noexcept
{
    const __m128 value = MVoiceKernels::interpolate<Kind, Lanes> (Lanes (x), Lanes (w.ym1), Lanes (w.y0), Lanes (w.y1), Lanes (w.y2)).v;
    const __m128 whole = _mm_cmpeq_ps (x, _mm_setzero_ps());
    return _mm_or_ps (_mm_and_ps (whole, w.y0), _mm_andnot_ps (whole, value));
}

/** Where samples first to first + 3 of the plan read, from their positions: the
    whole frame counted from firstFrame, and the fraction, as (int64_t) and
    (float) (at - whole) give them. */
inline void locate (MRunPlan& quad, int first, int64_t firstFrame) noexcept
{
    const __m128d low = _mm_load_pd (quad.at + first), high = _mm_load_pd (quad.at + first + 2);
    const __m128i wholeLow = _mm_cvttpd_epi32 (low), wholeHigh = _mm_cvttpd_epi32 (high);
    const __m128 fractionLow = _mm_cvtpd_ps (_mm_sub_pd (low, _mm_cvtepi32_pd (wholeLow)));
    const __m128 fractionHigh = _mm_cvtpd_ps (_mm_sub_pd (high, _mm_cvtepi32_pd (wholeHigh)));
    _mm_store_ps (quad.fraction + first, _mm_movelh_ps (fractionLow, fractionHigh));
    const __m128i whole = _mm_unpacklo_epi64 (wholeLow, wholeHigh);
    _mm_store_si128 (reinterpret_cast<__m128i*> (quad.index + first), _mm_sub_epi32 (whole, _mm_set1_epi32 ((int32_t) firstFrame)));
}

/** (float) (value * gain) for each lane, the product taken in double precision. */
inline __m128 applyGain (__m128 value, const double* gain) noexcept
{
    const __m128d low = _mm_mul_pd (_mm_cvtps_pd (value), _mm_loadu_pd (gain));
    const __m128d high = _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (value, value)), _mm_loadu_pd (gain + 2));
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
}

inline void addTo (float* destination, __m128 value) noexcept
{
    _mm_storeu_ps (destination, _mm_add_ps (_mm_loadu_ps (destination), value));
}

/** Renders output samples s to s + 3 of a voice from the first four of the plan
    and adds them to the target as MVoiceKernels::mix does. */
template <int Kind, bool SixteenBit>
inline void render (const MRunSource& source, const MRunPlan& quad, const MMixTarget& target, int s, int outputBus) noexcept
{
    const __m128 x = _mm_load_ps (quad.fraction);
    __m128 left, right;
    if (source.channels == 2)
    {
        Window l, r;
        gatherStereo<SixteenBit> (source.data, quad.index, l, r);
        left = interpolate<Kind> (x, l);
        right = interpolate<Kind> (x, r);
    }
    else
    {
        Window m;
        gatherMono<SixteenBit> (source.data, quad.index, m);
        left = right = interpolate<Kind> (x, m);
    }

    const __m128 envelope = _mm_load_ps (quad.envelope);
    left = _mm_mul_ps (left, envelope);
    right = _mm_mul_ps (right, envelope);
    if (quad.gainsSettled)
    {
        left = _mm_mul_ps (left, _mm_set1_ps ((float) quad.leftGain[0]));
        right = _mm_mul_ps (right, _mm_set1_ps ((float) quad.rightGain[0]));
    }
    else
    {
        left = applyGain (left, quad.leftGain);
        right = applyGain (right, quad.rightGain);
    }

    const __m128 master = _mm_loadu_ps (target.masterGain + s);
    left = _mm_mul_ps (_mm_mul_ps (left, master), _mm_loadu_ps (target.panLeft + s));
    right = _mm_mul_ps (_mm_mul_ps (right, master), _mm_loadu_ps (target.panRight + s));

    const int i = target.first + s;
    addTo (target.channels[0] + i, left);
    if (target.numChannels > 1)
        addTo (target.channels[1] + i, right);
    if (MVoiceKernels::routesToAux (target, outputBus))
    {
        addTo (target.channels[2 * outputBus] + i, left);
        addTo (target.channels[2 * outputBus + 1] + i, right);
    }
}
} // namespace MVoiceQuads
#endif
