// How much of a streamed sample stays in memory: what a voice plays before its
// first fill from disk can arrive, whatever the length of the voices' buffers.
#pragma once

#include <cstdint>

class MSample;

namespace MStreamingPreload
{
/** The fastest playback a preload covers, as a ratio of the sample's own rate:
    two octaves up. A sample whose map and settings keep it lower preloads less. */
inline constexpr double highestPitchRatio = 4.0;

/** How far an LFO on pitch moves it at full depth, in semitones either way. */
inline constexpr double lfoPitchSwingSemitones = 1.0;

/** How long the preload lasts at that speed: twice the longest wait for a first
    fill that stream-stress measures with 256 voices starting at once on files
    dropped from the page cache (45 ms at most on a quiet machine, some 15 ms more
    when the voices' rings are first made, their memory new to the process), and
    some room. The first fills stay shorter (firstFillSeconds). */
inline constexpr double coveredSeconds = 0.125;

/** The preload, in frames, of a sound recorded at sourceRate and played at most
    pitchRatio times its own speed, within qsp::limits::minPreloadFrames and
    maxPreloadFrames. */
std::int64_t framesFor (double sourceRate, double pitchRatio = highestPitchRatio);

/** The highest ratio, from 1 to highestPitchRatio, at which a voice plays the sample
    under the settings in force when it preloads: its highest key above its root key,
    its fine tune, its group's transpose, the bend range and the LFO's swing on pitch.
    Mono and legato voices glide to any key, so they take highestPitchRatio. A wider
    setting made later plays from the same preload, which then covers less time. */
double pitchRatioOf (const MSample& sample);

/** The preload of the sample, by its rate and pitchRatioOf. */
std::int64_t framesFor (const MSample& sample);

/** The length of ring segment s of a voice (-1: the preload): the first fills are
    firstFillFrames long, short so that every starting voice gets its first one
    soon, and then they double up to the voice's buffer length. */
std::int64_t segmentLength (std::int64_t segment, std::int64_t firstFillFrames, std::int64_t bufferFrames);

/** How long a voice's first fills last at the fastest playback. Shorter than the
    preload covers: the first fills of many starting voices then arrive before
    any of them has played its preload, even when their rings' memory is new. */
inline constexpr double firstFillSeconds = 0.1;

/** The first fills of a voice of the sample: firstFillSeconds at the fastest
    playback, whatever the sample's own preload. A preload shortened by a low pitch
    still gets fills of that length, as fewer fills cost less. */
std::int64_t firstFillFrames (const MSample& sample);
} // namespace MStreamingPreload
