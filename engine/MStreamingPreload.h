// How much of a streamed sample stays in memory: what a voice plays before its
// first fill from disk can arrive, whatever the length of the voices' buffers.
#pragma once

#include <cstdint>

namespace MStreamingPreload
{
/** The fastest playback the preload covers, as a ratio of the sample's own rate:
    two octaves up. */
inline constexpr double highestPitchRatio = 4.0;

/** How long the preload lasts at that speed: twice the longest wait for a first
    fill that stream-stress measures with 256 voices starting at once on files
    dropped from the page cache (45 ms at most on a quiet machine), and some room. */
inline constexpr double coveredSeconds = 0.1;

/** The preload, in frames, of a sound recorded at sourceRate, within
    qsp::limits::minPreloadFrames and maxPreloadFrames. */
std::int64_t framesFor (double sourceRate);

/** The length of ring segment s of a voice (-1: the preload): the first fills are
    as short as the preload, so that every starting voice gets its first one soon,
    and then they double up to the voice's buffer length. */
std::int64_t segmentLength (std::int64_t segment, std::int64_t preloadFrames, std::int64_t bufferFrames);
} // namespace MStreamingPreload
