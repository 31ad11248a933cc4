// Eight consecutive output samples of one voice at once on processors with
// 256-bit vectors: the same values as two four-sample quads (MVoiceQuads),
// with twice the lanes per instruction.
#pragma once

// Built where GCC or Clang compile for x86-64; elsewhere voices stay with quads.
#if defined(__GNUC__) && defined(__x86_64__)
 #define QSP_HAS_WIDE 1
#else
 #define QSP_HAS_WIDE 0
#endif

// Declared only: the unit that renders includes their headers for AVX2 itself.
struct MMixTarget;
struct MRunPlan;
struct MRunSource;

namespace MVoiceWide
{
/** True when this build and this processor run the eight-sample path. */
bool available() noexcept;

/** Renders output samples s to s + 7 of a voice from the whole plan and adds
    them to the target exactly as MVoiceQuads::render would four at a time. */
template <int Kind, bool SixteenBit>
void render (const MRunSource& source, const MRunPlan& plan, const MMixTarget& target, int s, int outputBus) noexcept;
} // namespace MVoiceWide
