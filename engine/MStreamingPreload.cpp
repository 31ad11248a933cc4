#include "engine/MStreamingPreload.h"

#include "platform/QspLimits.h"

#include <algorithm>
#include <cmath>

namespace MStreamingPreload
{
std::int64_t framesFor (double sourceRate)
{
    using qsp::limits::maxPreloadFrames, qsp::limits::minPreloadFrames;
    const double frames = std::ceil (coveredSeconds * highestPitchRatio * sourceRate);
    return std::isfinite (frames) ? std::clamp ((std::int64_t) std::min (frames, (double) maxPreloadFrames), minPreloadFrames, maxPreloadFrames)
                                  : maxPreloadFrames;
}

std::int64_t segmentLength (std::int64_t segment, std::int64_t preloadFrames, std::int64_t bufferFrames)
{
    if (segment < 0)
        return preloadFrames;
    const int doublings = (int) std::min<std::int64_t> (std::max<std::int64_t> (0, segment - 1), 32);
    return std::min (bufferFrames, std::min (preloadFrames, bufferFrames) << doublings);
}
} // namespace MStreamingPreload
