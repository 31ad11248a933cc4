// The streamed preload and the lengths of a voice's ring segments.
#include "engine/MStreamingPreload.h"
#include "platform/QspLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Inside the bounds the preload is half a second of sound: 44100 gives 22050 frames and 8000 gives
// 4000. A zero or negative rate must give the minimum. A huge or infinite rate must give the
// maximum, so the bound has to apply before the value becomes an integer.
TEST (StreamingPreload, CoversTheSameTimeAtEverySoundRateWithinItsBounds)
{
    struct Case
    {
        double rate;
        std::int64_t frames;
    };
    for (const auto [rate, frames] : { Case { 44100.0, 22050 }, Case { 48000.0, 24000 }, Case { 96000.0, 48000 }, Case { 8000.0, 4000 },
                                       Case { 0.0, qsp::limits::minPreloadFrames }, Case { -44100.0, qsp::limits::minPreloadFrames },
                                       Case { 1.0e12, qsp::limits::maxPreloadFrames },
                                       Case { std::numeric_limits<double>::infinity(), qsp::limits::maxPreloadFrames } })
        EXPECT_EQ (MStreamingPreload::framesFor (rate), frames) << rate;
}

TEST (StreamingPreload, SegmentsStartAsShortAsThePreloadAndDoubleUpToTheBuffer)
{
    struct Case
    {
        std::int64_t preload, buffer;
        std::vector<std::int64_t> lengths; // segments -1, 0, 1, ...
    };
    // Segment -1 is the preload and keeps its length even when the buffer is shorter. Segments 0
    // and 1 take the smaller of preload and buffer, and doubling starts at segment 2: 17640
    // becomes 35280, then 70560 is cut to 44100.
    const Case cases[] = {
        { 17640, 44100, { 17640, 17640, 17640, 35280, 44100, 44100 } },
        { 1000, 16000, { 1000, 1000, 1000, 2000, 4000, 8000, 16000, 16000 } },
        { 17640, 1024, { 17640, 1024, 1024, 1024 } }, // buffers shorter than the preload
        { 4096, 4096, { 4096, 4096, 4096, 4096 } },
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < c.lengths.size(); ++i)
            EXPECT_EQ (MStreamingPreload::segmentLength ((std::int64_t) i - 1, c.preload, c.buffer), c.lengths[i])
                << "preload " << c.preload << ", buffer " << c.buffer << ", segment " << (int) i - 1;
    // Unlimited doubling would leave the 64-bit range long before this segment.
    EXPECT_EQ (MStreamingPreload::segmentLength (1'000'000, 17640, 44100), 44100); // no overflow far into a stream
}
