// This unit is compiled for AVX2 (engine/CMakeLists.txt) and is only called
// after MVoiceWide::available(). Of the shared headers' inline functions it uses
// none but the interpolation template, on a type of its own: no AVX2 copy of a
// function other units call is made here.
#include "engine/MVoiceWide.h"

#if QSP_HAS_WIDE
 #include "engine/MVoiceQuads.h"

 #include <immintrin.h>

namespace
{
/** Eight single-precision lanes as plain vector arithmetic, so the interpolation
    formula of MVoiceKernels runs on them with the same operations per lane. */
typedef float Vector8 __attribute__ ((vector_size (32)));

// A wrapper class is used because its two constructors give the template one way to build a value
// from a plain constant and one from a register. It sits in the unnamed namespace, so the
// MVoiceKernels::interpolate instantiation made with it belongs to this unit alone.
struct Lanes8
{
    Vector8 v;

    Lanes8() = default;
    // Adding a scalar to a zero vector spreads the value over all eight lanes.
    explicit Lanes8 (float value) noexcept : v (Vector8 {} + value) {}
    explicit Lanes8 (__m256 value) noexcept : v ((Vector8) value) {}

    // The casts between Vector8 and __m256 only relabel the same 256 bits; no lane is converted.
    friend Lanes8 operator+ (Lanes8 a, Lanes8 b) noexcept { return Lanes8 ((__m256) (a.v + b.v)); }
    friend Lanes8 operator- (Lanes8 a, Lanes8 b) noexcept { return Lanes8 ((__m256) (a.v - b.v)); }
    friend Lanes8 operator* (Lanes8 a, Lanes8 b) noexcept { return Lanes8 ((__m256) (a.v * b.v)); }
};

// The four neighbouring frames of eight positions, one position per lane: y0 is the frame at
// plan.index, ym1 the one before it, y1 and y2 the two after it.
struct Window8
{
    __m256 ym1, y0, y1, y2;
};

// Puts low in lanes 0 to 3 and high in lanes 4 to 7. The cast leaves the upper half undefined,
// which is fine because the insert fills it.
inline __m256 join (__m128 low, __m128 high) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
}

// With halfRows 8 bytes are read from each pointer, four mono 16-bit frames; without it 16 bytes,
// four stereo frames. A full load for mono would reach four frames past the window, and planRun
// only vouches for positions up to two frames before the end of the data.
inline __m256i joinRows (const void* low, const void* high, bool halfRows) noexcept
{
    const __m128i a = halfRows ? _mm_loadl_epi64 (static_cast<const __m128i*> (low)) : _mm_loadu_si128 (static_cast<const __m128i*> (low));
    const __m128i b = halfRows ? _mm_loadl_epi64 (static_cast<const __m128i*> (high)) : _mm_loadu_si128 (static_cast<const __m128i*> (high));
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (a), b, 1);
}

// The arithmetic shift keeps the sign and throws away whatever is in the low half of each lane, so
// callers need not clear it. For a high half of -16384 the shift gives -16384 and the scale makes
// it -0.5.
inline __m256 widen16 (__m256i valuesInHighHalves, __m256 scale) noexcept
{
    return _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_srai_epi32 (valuesInHighHalves, 16)), scale);
}

/** Sample k of low in lane k, of high in lane k + 4: each 128-bit half is
    transposed as the four-sample path does it. */
template <bool SixteenBit>
inline void gatherStereo (const void* data, const int32_t* low, const int32_t* high, Window8& left, Window8& right) noexcept
{
    if constexpr (SixteenBit)
    {
        // A 16-bit stereo frame is 32 bits wide, so the transpose moves whole left/right pairs and
        // separates the channels only at the end. Widening to ptrdiff_t comes before the doubling,
        // because twice a large 32-bit frame index would overflow.
        const auto* values = static_cast<const int16_t*> (data);
        const auto rows = [values, low, high] (int k)
        { return joinRows (values + (ptrdiff_t) (low[k] - 1) * 2, values + (ptrdiff_t) (high[k] - 1) * 2, false); };
        const __m256i r0 = rows (0), r1 = rows (1), r2 = rows (2), r3 = rows (3);
        const __m256i t0 = _mm256_unpacklo_epi32 (r0, r1), t1 = _mm256_unpacklo_epi32 (r2, r3);
        const __m256i t2 = _mm256_unpackhi_epi32 (r0, r1), t3 = _mm256_unpackhi_epi32 (r2, r3);
        // pairs[f] now holds frame f of every window, f = 0 being the frame before the position,
        // with samples 0 to 3 in the lower half and 4 to 7 in the upper.
        const __m256i pairs[4] = { _mm256_unpacklo_epi64 (t0, t1), _mm256_unpackhi_epi64 (t0, t1),
                                   _mm256_unpacklo_epi64 (t2, t3), _mm256_unpackhi_epi64 (t2, t3) };
        const __m256 scale = _mm256_set1_ps (1.0f / 32768.0f);
        __m256 l[4], r[4];
        for (int f = 0; f < 4; ++f)
        {
            // Left is the low half of each pair and must be shifted up to where widen16 looks;
            // right is already there, and the shift inside widen16 drops the left value beneath
            // it.
            l[f] = widen16 (_mm256_slli_epi32 (pairs[f], 16), scale);
            r[f] = widen16 (pairs[f], scale);
        }
        left = { l[0], l[1], l[2], l[3] };
        right = { r[0], r[1], r[2], r[3] };
    }
    else
    {
        const auto* values = static_cast<const float*> (data);
        __m256 early[4], late[4];
        for (int k = 0; k < 4; ++k)
        {
            // Four stereo float frames take eight floats, so each window is read in two parts:
            // early holds the frames for ym1 and y0, late those for y1 and y2.
            const float* a = values + (ptrdiff_t) (low[k] - 1) * 2;
            const float* b = values + (ptrdiff_t) (high[k] - 1) * 2;
            early[k] = join (_mm_loadu_ps (a), _mm_loadu_ps (b));
            late[k] = join (_mm_loadu_ps (a + 4), _mm_loadu_ps (b + 4));
        }
        // Turns four rows of four into columns within each 128-bit half. Rows are L R L R, so
        // afterwards m[0] and m[2] are the left values of two successive frames and m[1] and m[3]
        // the right ones, which explains the picks below.
        const auto transpose = [] (__m256 (&m)[4])
        {
            const __m256 t0 = _mm256_unpacklo_ps (m[0], m[1]), t1 = _mm256_unpacklo_ps (m[2], m[3]);
            const __m256 t2 = _mm256_unpackhi_ps (m[0], m[1]), t3 = _mm256_unpackhi_ps (m[2], m[3]);
            m[0] = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (t0), _mm256_castps_pd (t1)));
            m[1] = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (t0), _mm256_castps_pd (t1)));
            m[2] = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (t2), _mm256_castps_pd (t3)));
            m[3] = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (t2), _mm256_castps_pd (t3)));
        };
        transpose (early);
        transpose (late);
        left = { early[0], early[2], late[0], late[2] };
        right = { early[1], early[3], late[1], late[3] };
    }
}

// Works like gatherStereo with one value per frame, so one window of four frames fits a single
// 128-bit row of floats or half a row of 16-bit values.
template <bool SixteenBit>
inline void gatherMono (const void* data, const int32_t* low, const int32_t* high, Window8& mono) noexcept
{
    if constexpr (SixteenBit)
    {
        const auto* values = static_cast<const int16_t*> (data);
        const auto rows = [values, low, high] (int k)
        { return joinRows (values + (ptrdiff_t) low[k] - 1, values + (ptrdiff_t) high[k] - 1, true); };
        // Two rounds of interleaving leave frames 0 and 1 of the four windows in early and frames
        // 2 and 3 in late, still 16 bits each.
        const __m256i u0 = _mm256_unpacklo_epi16 (rows (0), rows (1)), u1 = _mm256_unpacklo_epi16 (rows (2), rows (3));
        const __m256i early = _mm256_unpacklo_epi32 (u0, u1), late = _mm256_unpackhi_epi32 (u0, u1);
        const __m256 scale = _mm256_set1_ps (1.0f / 32768.0f);
        // Interleaving a register with itself puts each value in both halves of a 32-bit lane, so
        // the high half is what widen16 expects.
        mono = { widen16 (_mm256_unpacklo_epi16 (early, early), scale), widen16 (_mm256_unpackhi_epi16 (early, early), scale),
                 widen16 (_mm256_unpacklo_epi16 (late, late), scale), widen16 (_mm256_unpackhi_epi16 (late, late), scale) };
    }
    else
    {
        const auto* values = static_cast<const float*> (data);
        __m256 rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = join (_mm_loadu_ps (values + (ptrdiff_t) low[k] - 1), _mm_loadu_ps (values + (ptrdiff_t) high[k] - 1));
        const __m256 t0 = _mm256_unpacklo_ps (rows[0], rows[1]), t1 = _mm256_unpacklo_ps (rows[2], rows[3]);
        const __m256 t2 = _mm256_unpackhi_ps (rows[0], rows[1]), t3 = _mm256_unpackhi_ps (rows[2], rows[3]);
        mono = { _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (t0), _mm256_castps_pd (t1))),
                 _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (t0), _mm256_castps_pd (t1))),
                 _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (t2), _mm256_castps_pd (t3))),
                 _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (t2), _mm256_castps_pd (t3))) };
    }
}

template <int Kind>
inline __m256 interpolate (__m256 x, const Window8& w) noexcept
{
    const __m256 value = (__m256) MVoiceKernels::interpolate<Kind, Lanes8> (Lanes8 (x), Lanes8 (w.ym1), Lanes8 (w.y0),
                                                                             Lanes8 (w.y1), Lanes8 (w.y2)).v;
    // A lane whose position falls exactly on a frame takes that frame unchanged, whatever the
    // formula for Kind makes of a zero fraction.
    return _mm256_blendv_ps (value, w.y0, _mm256_cmp_ps (x, _mm256_setzero_ps(), _CMP_EQ_OQ));
}

/** (float) (value * gain) per lane, the product in double precision. */
inline __m256 applyGain (__m256 value, const double* gain) noexcept
{
    // A 256-bit register holds only four doubles, hence the two halves. The loads are the aligned
    // kind, so gain must lie on a 32-byte boundary.
    const __m128 first = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (value)), _mm256_load_pd (gain)));
    const __m128 second = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (value, 1)), _mm256_load_pd (gain + 4)));
    return join (first, second);
}

inline void addTo (float* destination, __m256 value) noexcept
{
    _mm256_storeu_ps (destination, _mm256_add_ps (_mm256_loadu_ps (destination), value));
}
} // namespace

// Needs a plan filled by planRun<8>; a four-sample plan leaves the upper lanes unset. planRun has
// already advanced the voice, so this only reads. The factors are applied in a fixed order,
// envelope, gain, master, then pan, because each float product rounds and regrouping could change
// the last bit.
template <int Kind, bool SixteenBit>
void MVoiceWide::render (const MRunSource& source, const MRunPlan& plan, const MMixTarget& target, int s, int outputBus) noexcept
{
    const __m256 x = _mm256_load_ps (plan.fraction);
    __m256 left, right;
    if (source.channels == 2)
    {
        Window8 l, r;
        gatherStereo<SixteenBit> (source.data, plan.index, plan.index + 4, l, r);
        left = interpolate<Kind> (x, l);
        right = interpolate<Kind> (x, r);
    }
    else
    {
        Window8 m;
        gatherMono<SixteenBit> (source.data, plan.index, plan.index + 4, m);
        left = right = interpolate<Kind> (x, m);
    }

    const __m256 envelope = _mm256_load_ps (plan.envelope);
    left = _mm256_mul_ps (left, envelope);
    right = _mm256_mul_ps (right, envelope);
    // Once the gains are settled planRun writes only element 0, so the other seven must not be
    // read. A float gain times a float value is exact in double precision (24 + 24 bits fit in
    // 53), so for such a gain a single float multiplication rounds to the same result as
    // applyGain.
    if (plan.gainsSettled)
    {
        left = _mm256_mul_ps (left, _mm256_set1_ps ((float) plan.leftGain[0]));
        right = _mm256_mul_ps (right, _mm256_set1_ps ((float) plan.rightGain[0]));
    }
    else
    {
        left = applyGain (left, plan.leftGain);
        right = applyGain (right, plan.rightGain);
    }

    // The gain and pan arrays are indexed by s alone, while the output channels below also start
    // at target.first. The loads are unaligned because s may be any sample of the run.
    const __m256 master = _mm256_loadu_ps (target.masterGain + s);
    left = _mm256_mul_ps (_mm256_mul_ps (left, master), _mm256_loadu_ps (target.panLeft + s));
    right = _mm256_mul_ps (_mm256_mul_ps (right, master), _mm256_loadu_ps (target.panRight + s));

    const int i = target.first + s;
    addTo (target.channels[0] + i, left);
    if (target.numChannels > 1)
        addTo (target.channels[1] + i, right);
    // Bus b uses channels 2b and 2b + 1, in addition to the main pair written above. With six
    // channels buses 1 and 2 qualify, bus 2 landing on channels 4 and 5; bus 0 or one out of range
    // adds nothing more.
    if (outputBus >= 1 && outputBus < target.numChannels / 2) // as MVoiceKernels::routesToAux
    {
        addTo (target.channels[2 * outputBus] + i, left);
        addTo (target.channels[2 * outputBus + 1] + i, right);
    }
}

 // The template body is visible only in this unit, so each combination that renderRuns may call
 // has to be instantiated here. A further Kind needs its own line below.
 #define QSP_WIDE_RENDER(kind)                                                                                                  \
     template void MVoiceWide::render<kind, true> (const MRunSource&, const MRunPlan&, const MMixTarget&, int, int) noexcept; \
     template void MVoiceWide::render<kind, false> (const MRunSource&, const MRunPlan&, const MMixTarget&, int, int) noexcept;
QSP_WIDE_RENDER (0)
QSP_WIDE_RENDER (1)
QSP_WIDE_RENDER (2)
QSP_WIDE_RENDER (3)
 #undef QSP_WIDE_RENDER

#endif
