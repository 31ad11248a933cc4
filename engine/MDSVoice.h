// A voice that streams its sample from disk: it reads the sample's preload, then
// two buffers that the process-wide streaming thread refills in turn. The buffers
// (a ring from MStreamRingPool) belong to the voice only while it plays: the
// streaming thread hands one over with the first fill of a start and takes it
// back when the voice ends or stops.
//
// Hand-over between the audio thread and the streaming thread, without the audio
// thread ever waiting:
//  - a fresh start publishes a new stream session (sample, first frame to stream)
//    under a generation number; the streaming thread fills both buffers for it;
//  - leaving a buffer counts one more refill request (atomically, so a second
//    request made before the first was served is never lost); the streaming
//    thread serves them in order, each into the buffer the voice has just left;
//  - after each fill the streaming thread publishes how many fills of the session
//    are complete; the audio thread reads a buffer only after that count shows
//    its fill, and counts a deadline miss otherwise;
//  - a voice that ends or stops publishes an empty session, which the streaming
//    thread answers by taking the ring back; the audio thread reads a ring only
//    through a fill of its current session, never one of an earlier session;
//  - a fill that the sample's file cannot serve (gone, moved, replaced, no longer
//    readable) leaves its buffer silent and is counted by the instrument.
// The voice mutex is taken only by the streaming thread (for a refill) and by the
// owner thread in stopNow(), so once stopNow() returns no refill can touch the
// voice's sample: that is what keeps refills away from samples being destroyed.
#pragma once

#include "engine/MStreamRingPool.h"
#include "engine/MVoice.h"
#include "platform/QspPlatform.h"

#include <atomic>
#include <memory>

class MDSVoice final : public MVoice
{
public:
    MDSVoice (MInstrument& owner, int streamFrames, bool sixteenBitBuffers);
    ~MDSVoice() override;

    bool start (MSample* s, int n, int velocity, int ch) override;
    void interpolate (double position, float& left, float& right) override;
    void frameAt (int64_t index, float& left, float& right, bool fromNextBuffer) override;
    void stopNow() override;
    void finish() override;
    void renderSpan (const MFrameContext* frames, int count, const MMixTarget& target) override;

    /** Streaming thread: serves the voice's outstanding fills; with firstFillOnly just
        the first fill of a fresh start, which the voice needs soonest. */
    void serviceRefills (bool firstFillOnly = false);
    /** Streaming thread, before serviceRefills: hints the reads the next fills make. */
    void adviseComingFills();

    /** The largest increment the ring could serve with a preload as long as a buffer:
        one segment must never be skipped (a start lowers it to a quarter of the
        shorter of the preload and the buffer). */
    double maximumIncrement() const { return capacityFrames / 4.0; }
    int capacity() const { return capacityFrames; }

    /** True while the voice holds a ring (streaming thread). */
    bool holdsRing() const;

    /** True while the streaming thread has fills of this voice still to do. */
    bool refillsOutstanding() const
    {
        const uint64_t asked = requests.load (std::memory_order_acquire);
        const uint64_t done = completed.load (std::memory_order_acquire);
        // Two initial fills, then one per request, all within one generation.
        return (asked >> 32) != (done >> 32) || (uint32_t) done < (uint32_t) asked + 2u;
    }

    /** True while the voice's session asks for fills not yet made (a stopped or
        ended voice asks for none). */
    bool awaitsFills() const
    {
        return sessionSample.load (std::memory_order_relaxed) != nullptr && refillsOutstanding();
    }

    /** True while a fresh start waits for its first fill. */
    bool awaitsFirstFill() const
    {
        return sessionSample.load (std::memory_order_relaxed) != nullptr
            && (uint32_t) (requests.load (std::memory_order_acquire) >> 32) != (uint32_t) (completed.load (std::memory_order_acquire) >> 32);
    }

    /** Fills of the current start completed so far. */
    uint32_t fillsReady() const
    {
        const uint64_t done = completed.load (std::memory_order_acquire);
        return (uint32_t) (done >> 32) == (uint32_t) (requests.load (std::memory_order_acquire) >> 32) ? (uint32_t) done : 0u;
    }

    /** Reads of a buffer whose fill had not completed yet, over the voice's life. */
    std::atomic<uint32_t> deadlineMisses { 0 };
    uint32_t missedRefillDeadlines() const override { return deadlineMisses.load (std::memory_order_relaxed); }

private:
    static uint64_t pack (uint32_t generation, uint32_t count) { return ((uint64_t) generation << 32) | count; }
    /** The fill count that marks a session without a sample as served: its two
        initial fills, which no reader waits for. */
    static constexpr uint32_t servedNothing = 2;
    void enterSegment (int64_t segment);
    /** Audio or owner thread: publishes an empty session, so the ring goes back. */
    void endSession();
    /** The buffer a fill of the current session has written (audio thread). */
    const void* readyBuffer (int buffer) const { return readyBuffers[buffer]; }
    void advanceRing();
    template <int Kind, bool SixteenBit>
    void interpolateStereo (float& left, float& right);
    template <bool SixteenBit>
    MRunSource streamSource();
    template <bool SixteenBit>
    void renderStreamSpan (const MFrameContext* frames, int count, const MMixTarget& target);
    void readBufferFrame (int buffer, int64_t index, float& left, float& right) const;
    /** Frames of the session's fill number fill (it fills ring segment fill). */
    int64_t fillLength (const MSample& sample, uint32_t fill) const;
    /** Bytes of each of the two buffers of the voice's ring. */
    size_t bufferBytes() const;

    const int capacityFrames;
    const bool sixteenBitBuffers;

    // Audio thread.
    double ringPosition = 0.0;
    int64_t currentSegment = -1; // -1: the preload; segment s lives in buffer s % 2
    int64_t preloadLength = 4;   // frames of the preload segment
    int64_t firstFills = 4;      // frames of the first fills
    int64_t currentLength = 4;   // frames of the current segment
    int currentBuffer = -1;
    int64_t segmentFirstFrame = 0;   // ring frame at which the current segment starts
    double nextSegmentStart = 0.0;   // ring position at which the next one starts
    int64_t readyThrough = -1;       // the last segment whose fill is known complete
    uint32_t generation = 0;
    const void* readyBuffers[2] = { nullptr, nullptr }; // the ring's, once a fill of this start is seen

    // Published by the audio thread, read by the streaming thread.
    std::atomic<MSample*> sessionSample { nullptr };
    std::atomic<uint64_t> sessionFirstFrame { 0 };
    std::atomic<uint64_t> requests { 0 };  // generation << 32 | refills requested
    // Published by the streaming thread.
    std::atomic<uint64_t> completed { servedNothing }; // generation << 32 | fills completed

    // Streaming thread, under the mutex.
    mutable qsp::Mutex mutex;
    uint32_t servedGeneration = 0;
    uint32_t servedRefills = 0;
    uint32_t completedFills = 0;
    uint64_t nextFrame = 0;
    MSample* servedSample = nullptr;
    std::unique_ptr<MStreamRing> ring; // written before the fills it holds are published
};
