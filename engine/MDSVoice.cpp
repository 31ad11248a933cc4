/*
 * Plays a sample whose beginning lies in memory and whose rest a streaming thread brings into a
 * ring of two buffers, read in turn. The timeline is cut into segments: -1 is the preload, and
 * segment k from 0 on lies in buffer k % 2. The voice asks through requests and serviceRefills
 * answers through completed; both hold a generation in the high 32 bits and a count in the low
 * ones. A fresh start or an end takes a new generation, which voids answers to an earlier one. The
 * mutex guards the serving side's state; rendering doesn't take it.
 */
#include "engine/MDSVoice.h"

#include "engine/MEngineThreads.h"
#include "engine/MInstrument.h"
#include "engine/MSample.h"
#include "engine/MStreamingPreload.h"
#include "engine/MLanes.h"
#include "engine/MVoiceSteps.h"

#include <algorithm>
#include <chrono>
#include <thread>

MDSVoice::MDSVoice (MInstrument& owner, int streamFrames, bool sixteenBitData)
    : MVoice (owner), capacityFrames (std::max (4, streamFrames)), sixteenBitBuffers (sixteenBitData)
{
    incrementLimit = maximumIncrement();
}

MDSVoice::~MDSVoice()
{
    stopNow();
}

bool MDSVoice::start (MSample* s, int n, int velocity, int ch)
{
    if (s == nullptr)
        return false;

    // A voice still pending or active keeps its stream state and session here; the base class
    // alone handles the new note then.
    const bool fresh = ! pending && ! active;
    if (fresh)
    {
        bufferFrames = capacityFrames;
        ringPosition = 0.0;
        preloadLength = std::max<int64_t> (4, s->preloadFrames);
        firstFills = MStreamingPreload::firstFillFrames (*s);
        // A quarter of the shorter of buffer and preload: 4096 and 8192 frames give a limit of
        // 1024 frames per output sample.
        incrementLimit = (double) std::min<int64_t> (capacityFrames, preloadLength) / 4.0;
        currentSegment = -1;
        currentBuffer = -1;
        currentLength = preloadLength;
        segmentFirstFrame = 0;
        nextSegmentStart = (double) preloadLength;
        readyThrough = -1;
        readyBuffers[0] = readyBuffers[1] = nullptr;
        ++generation;
        // These two are stored before the release store of requests; the serving side loads
        // requests with acquire first, so once it sees the new generation it sees this sample and
        // first frame too.
        sessionSample.store (s, std::memory_order_relaxed);
        sessionFirstFrame.store (s->preloadNextFrame, std::memory_order_relaxed);
        requests.store (pack (generation, 0), std::memory_order_release);
    }

    const bool started = MVoice::start (s, n, velocity, ch);
    if (fresh)
        MEngineThreads::requestRefill();
    return started;
}

// Takes its place from ringPosition and not from the first argument. The four frames around it may
// lie in two segments: the one before comes from previousLeft and previousRight at a segment's
// start, and the ones after come from the next buffer at its end. In a segment of 1000 frames,
// frame 998 takes one frame from the next buffer and frame 999 takes two.
void MDSVoice::interpolate (double, float& left, float& right)
{
    const int64_t b = currentLength;
    const int64_t whole = (int64_t) ringPosition;
    const int64_t i = whole - segmentFirstFrame; // the frame within the current segment
    const float x = (float) (ringPosition - (double) whole);

    if (x == 0.0f)
    {
        frameAt (i, left, right, false);
    }
    else
    {
        float lm1, rm1, l0, r0, l1, r1, l2, r2;
        if (i == 0)
        {
            lm1 = previousLeft;
            rm1 = previousRight;
        }
        else
        {
            frameAt (i - 1, lm1, rm1, false);
        }
        frameAt (i, l0, r0, false);
        if (i == b - 1)
        {
            frameAt (0, l1, r1, true);
            frameAt (1, l2, r2, true);
        }
        else
        {
            frameAt (i + 1, l1, r1, false);
            if (i == b - 2)
                frameAt (0, l2, r2, true);
            else
                frameAt (i + 2, l2, r2, false);
        }
        left = interpolateKernel (x, lm1, l0, l1, l2);
        right = mono ? left : interpolateKernel (x, rm1, r0, r1, r2);
    }

    advanceRing();
}

void MDSVoice::advanceRing()
{
    // The increment never exceeds a quarter of a buffer, so at most one segment
    // boundary is crossed per output sample.
    ringPosition += increment;
    if (ringPosition >= nextSegmentStart)
    {
        // The last frame is saved before the buffer is handed back, as the streaming thread may
        // overwrite it once requests has moved on; the next segment's frame 0 needs it as its left
        // neighbour.
        frameAt (currentLength - 1, previousLeft, previousRight, false);
        // The preload occupies no ring buffer, so leaving it asks for no refill; leaving segment 0
        // frees buffer 0 for segment 2.
        if (currentSegment >= 0)
        {
            requests.fetch_add (1, std::memory_order_release);
            MEngineThreads::requestRefill();
        }
        enterSegment (currentSegment + 1);
    }
}

template <int Kind, bool SixteenBit>
QSP_ALWAYS_INLINE void MDSVoice::interpolateStereo (float& left, float& right)
{
    const int64_t whole = (int64_t) ringPosition;
    const int64_t i = whole - segmentFirstFrame;
    const float x = (float) (ringPosition - (double) whole);

    // The four frames around the position, when they all lie inside one source
    // that is ready; anything else goes the general way.
    const void* data = nullptr;
    int64_t available = 0;
    if (currentSegment < 0)
    {
        if (currentSample->sixteenBit == SixteenBit)
        {
            data = SixteenBit ? (const void*) currentSample->intData.data() : (const void*) currentSample->floatData.data();
            available = currentSample->framesInMemory;
        }
    }
    else if (currentSegment <= readyThrough && sixteenBitBuffers == SixteenBit)
    {
        // readyThrough moves on only in frameAt, so a segment beyond it goes the general way until
        // frameAt has seen its fill completed.
        data = readyBuffer (currentBuffer);
        available = currentLength;
    }

#if QSP_HAS_LANES
    if (x != 0.0f && data != nullptr && currentSample->channelCount == 2 && i >= 1 && i + 2 < available)
    {
        MVoiceKernels::interpolateStereo<Kind, SixteenBit> (data, i, x, left, right);
        advanceRing();
        return;
    }
#endif
    interpolate (0.0, left, right);
}

template <bool SixteenBit>
MRunSource MDSVoice::streamSource()
{
    // The same sources as the one-sample path reads without the general way.
    MRunSource source;
    source.ring = &ringPosition;
    source.firstFrame = segmentFirstFrame;
    source.ringLimit = nextSegmentStart;
    if (currentSample->channelCount != 2)
        return source;
    if (currentSegment < 0)
    {
        if (currentSample->sixteenBit == SixteenBit)
        {
            source.data = SixteenBit ? (const void*) currentSample->intData.data() : (const void*) currentSample->floatData.data();
            source.available = currentSample->framesInMemory;
        }
    }
    else if (currentSegment <= readyThrough && sixteenBitBuffers == SixteenBit)
    {
        source.data = readyBuffer (currentBuffer);
        source.available = currentLength;
    }
    source.channels = 2;
    return source;
}

template <bool SixteenBit>
void MDSVoice::renderStreamSpan (const MFrameContext* frames, int count, const MMixTarget& target)
{
    const auto source = [this] { return streamSource<SixteenBit>(); };
    switch (interpolation)
    {
        case 0: renderRuns<0, SixteenBit, true> (source, [this] (double, float& l, float& r) { interpolateStereo<0, SixteenBit> (l, r); }, frames, count, target); break;
        case 1: renderRuns<1, SixteenBit, true> (source, [this] (double, float& l, float& r) { interpolateStereo<1, SixteenBit> (l, r); }, frames, count, target); break;
        case 2: renderRuns<2, SixteenBit, true> (source, [this] (double, float& l, float& r) { interpolateStereo<2, SixteenBit> (l, r); }, frames, count, target); break;
        default: renderRuns<3, SixteenBit, true> (source, [this] (double at, float& l, float& r) { MDSVoice::interpolate (at, l, r); }, frames, count, target); break;
    }
}

void MDSVoice::renderSpan (const MFrameContext* frames, int count, const MMixTarget& target)
{
    if (sixteenBitBuffers)
        renderStreamSpan<true> (frames, count, target);
    else
        renderStreamSpan<false> (frames, count, target);
}

void MDSVoice::enterSegment (int64_t segment)
{
    currentSegment = segment;
    currentBuffer = (int) (segment % 2);
    // Adds the length of the segment being left, so this has to come before currentLength takes
    // its new value. With a preload of 8192 frames, segment 0 starts at 8192.
    segmentFirstFrame += currentLength;
    currentLength = MStreamingPreload::segmentLength (segment, firstFills, capacityFrames);
    nextSegmentStart = (double) (segmentFirstFrame + currentLength);
}

void MDSVoice::frameAt (int64_t index, float& left, float& right, bool fromNextBuffer)
{
    const int64_t segment = fromNextBuffer ? currentSegment + 1 : currentSegment;
    if (segment < 0)
    {
        currentSample->frameAt (index, left, right);
        return;
    }

    if (segment > readyThrough)
    {
        const auto completedThrough = [this]
        {
            // The low half counts finished fills, so a count of 2 means segments 0 and 1 can be
            // read. Another generation in the high half belongs to an earlier start and counts as
            // nothing.
            const uint64_t done = completed.load (std::memory_order_acquire);
            return (uint32_t) (done >> 32) == generation ? (int64_t) (uint32_t) done - 1 : (int64_t) -1;
        };
        readyThrough = completedThrough();
        // The voice waits only with waitForRefills set, and then for about 10 s at most; otherwise
        // a late fill costs silence for this frame and one more in deadlineMisses.
        if (segment > readyThrough && instrument.waitForRefills.load (std::memory_order_relaxed))
        {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (segment > (readyThrough = completedThrough()) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
        }
        if (segment > readyThrough)
        {
            deadlineMisses.fetch_add (1, std::memory_order_relaxed);
            left = right = 0.0f;
            return;
        }
        // A completed fill of this start was written into the ring the voice holds
        // now, which the streaming thread set before publishing it.
        readyBuffers[0] = ring->buffer (0);
        readyBuffers[1] = ring->buffer (1);
    }

    // The clamp holds index within the buffer's capacityFrames, not within the segment's own
    // length.
    readBufferFrame ((int) (segment % 2), std::clamp<int64_t> (index, 0, capacityFrames - 1), left, right);
}

void MDSVoice::readBufferFrame (int buffer, int64_t index, float& left, float& right) const
{
    const int channels = currentSample->channelCount;
    const size_t base = (size_t) index * (size_t) channels;
    if (sixteenBitBuffers)
    {
        const auto* data = static_cast<const int16_t*> (readyBuffer (buffer));
        left = (float) data[base] * (1.0f / 32768.0f);
        right = channels > 1 ? (float) data[base + 1] * (1.0f / 32768.0f) : left;
    }
    else
    {
        const auto* data = static_cast<const float*> (readyBuffer (buffer));
        left = data[base];
        right = channels > 1 ? data[base + 1] : left;
    }
}

// Taking the mutex waits out a fill in progress, and with servedSample cleared under it the
// serving side leaves the sample alone from then on, until a new start.
void MDSVoice::stopNow()
{
    const qsp::ScopedLock lock (mutex);
    MVoice::stopNow();
    endSession();
    servedSample = nullptr;
}

// Takes no mutex, so it doesn't wait for a running fill; that fill may still finish, but under the
// old generation, which frameAt doesn't accept after a new start.
void MDSVoice::finish()
{
    endSession();
    MVoice::finish();
}

void MDSVoice::endSession()
{
    ++generation;
    sessionSample.store (nullptr, std::memory_order_relaxed);
    requests.store (pack (generation, 0), std::memory_order_release);
    MEngineThreads::requestRefill();
}

bool MDSVoice::holdsRing() const
{
    const qsp::ScopedLock lock (mutex);
    return ring != nullptr;
}

size_t MDSVoice::bufferBytes() const
{
    // Two channels at most, of the instrument's width.
    return (size_t) capacityFrames * 2 * (sixteenBitBuffers ? sizeof (int16_t) : sizeof (float));
}

// Has to agree with the lengths enterSegment sets, or the voice would read frames that the fill
// didn't write.
int64_t MDSVoice::fillLength (const MSample& sample, uint32_t fill) const
{
    // Fill k is segment k of the ring.
    return MStreamingPreload::segmentLength ((int64_t) fill, MStreamingPreload::firstFillFrames (sample), capacityFrames);
}

// Announces to the sample the frames that coming fills will read and changes no state of the
// voice. A start not yet served covers both first buffers, hence twice the first length; after
// that a fill is announced while one of the first two or a requested refill is outstanding.
void MDSVoice::adviseComingFills()
{
    const qsp::ScopedLock lock (mutex);
    const uint64_t request = requests.load (std::memory_order_acquire);
    if ((uint32_t) (request >> 32) != servedGeneration)
    {
        if (const auto* sample = sessionSample.load (std::memory_order_relaxed))
            sample->adviseFill (sessionFirstFrame.load (std::memory_order_relaxed), 2 * (uint64_t) fillLength (*sample, 0));
    }
    else if (servedSample != nullptr && (completedFills < 2 || servedRefills < (uint32_t) request))
    {
        servedSample->adviseFill (nextFrame, (uint64_t) fillLength (*servedSample, completedFills));
    }
}

void MDSVoice::serviceRefills (bool firstFillOnly)
{
    const qsp::ScopedLock lock (mutex);

    const auto fillBuffer = [this] (int buffer)
    {
        void* target = ring->buffer (buffer);
        const auto fill = servedSample->fillFrames (nextFrame, target, (uint64_t) fillLength (*servedSample, completedFills));
        nextFrame = fill.next;
        // An incomplete fill is counted as a failure but published all the same, so the voice
        // plays on into it instead of treating it as late.
        if (! fill.complete)
            instrument.streamReadFailures.fetch_add (1, std::memory_order_relaxed);
        ++completedFills;
        completed.store (pack (servedGeneration, completedFills), std::memory_order_release);
    };

    uint64_t request = requests.load (std::memory_order_acquire);
    if ((uint32_t) (request >> 32) != servedGeneration)
    {
        servedGeneration = (uint32_t) (request >> 32);
        servedSample = sessionSample.load (std::memory_order_relaxed);
        nextFrame = sessionFirstFrame.load (std::memory_order_relaxed);
        servedRefills = 0;
        completedFills = 0;
        if (servedSample == nullptr)
        {
            // The voice ended or stopped: the session counts as served, so later
            // passes skip the voice.
            MEngineThreads::streamRings().giveBack (std::move (ring));
            completed.store (pack (servedGeneration, servedNothing), std::memory_order_release);
            return;
        }
        if (servedSample->sixteenBit != sixteenBitBuffers)
        {
            servedSample = nullptr;
            MEngineThreads::streamRings().giveBack (std::move (ring));
            return;
        }
        if (ring == nullptr)
            ring = MEngineThreads::streamRings().take (bufferBytes());
    }
    if (servedSample == nullptr)
        return;

    // A fresh start fills both buffers in turn before its refills.
    if (completedFills == 0)
        fillBuffer (0);
    // After a first fill, stopping here leaves completedFills at 1, and a later full pass goes on
    // with buffer 1.
    if (firstFillOnly)
        return;
    if (completedFills == 1)
        fillBuffer (1);

    while (servedSample != nullptr)
    {
        // Loaded anew on each turn, so refills asked for meanwhile are served in this pass, and a
        // new generation ends it. Refill 0 fills buffer 0 with segment 2, refill 1 fills buffer 1
        // with segment 3.
        request = requests.load (std::memory_order_acquire);
        if ((uint32_t) (request >> 32) != servedGeneration || servedRefills >= (uint32_t) request)
            return;
        fillBuffer ((int) (servedRefills % 2));
        ++servedRefills;
    }
}
