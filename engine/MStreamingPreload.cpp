/*
 * Turns playing times into frame counts: seconds times pitch ratio times source rate, rounded up
 * and held within the preload limits. The preload uses the ratio the sample's settings allow, the
 * first fill uses the highest ratio, and later segments grow from that first fill.
 */
#include "engine/MStreamingPreload.h"

#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"
#include "platform/QspLimits.h"

#include <algorithm>
#include <cmath>

namespace MStreamingPreload
{
namespace
{
std::int64_t framesLasting (double seconds, double sourceRate, double pitchRatio)
{
    using qsp::limits::maxPreloadFrames, qsp::limits::minPreloadFrames;
    const double frames = std::ceil (seconds * std::clamp (pitchRatio, 1.0, highestPitchRatio) * sourceRate);
    // The upper limit is applied while the value is still a double, as converting one beyond the
    // integer's range is undefined.
    return std::isfinite (frames) ? std::clamp ((std::int64_t) std::min (frames, (double) maxPreloadFrames), minPreloadFrames, maxPreloadFrames)
                                  : maxPreloadFrames;
}
} // namespace

std::int64_t framesFor (double sourceRate, double pitchRatio)
{
    return framesLasting (coveredSeconds, sourceRate, pitchRatio);
}

double pitchRatioOf (const MSample& sample)
{
    const auto& instrument = *sample.instrument;
    if (instrument.parameters().voiceModeNow() != MVoiceMode::poly)
        return highestPitchRatio;

    const auto& p = sample.params;
    // Stored keys and tunings are outside input: summed wide, any value.
    double semitones = (double) p.fineTuneCents / 100.0 + (double) instrument.getBendRangeSemitones() + lfoPitchSwingSemitones;
    // Keys below the root add nothing. Root 60, high key 72, a bend range of 2 and the swing of 1
    // make 15 semitones, a ratio of about 2.38.
    if (p.fixedPitch == 0)
        semitones += std::max (0.0, (double) std::min (p.highKey, 127) - (double) p.rootKey);
    if (sample.group != nullptr)
        semitones += (double) qsp::relaxedLoad (sample.group->params.transpose);
    const double ratio = std::pow (2.0, semitones / 12.0);
    return std::isfinite (ratio) ? std::clamp (ratio, 1.0, highestPitchRatio) : highestPitchRatio;
}

std::int64_t framesFor (const MSample& sample)
{
    return framesFor ((double) sample.sourceSampleRate, pitchRatioOf (sample));
}

std::int64_t segmentLength (std::int64_t segment, std::int64_t firstFillFrames, std::int64_t bufferFrames)
{
    if (segment < 0)
        return firstFillFrames;
    // With first fills of 4800 and buffers of 16384, segments 0 to 3 last 4800, 4800, 9600 and
    // 16384 frames. The cap of 32 keeps the shift inside 64 bits.
    const int doublings = (int) std::min<std::int64_t> (std::max<std::int64_t> (0, segment - 1), 32);
    return std::min (bufferFrames, std::min (firstFillFrames, bufferFrames) << doublings);
}

std::int64_t firstFillFrames (const MSample& sample)
{
    return framesLasting (firstFillSeconds, (double) sample.sourceSampleRate, highestPitchRatio);
}
} // namespace MStreamingPreload
