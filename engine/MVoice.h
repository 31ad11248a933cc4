// One sounding sample: position, pitch, interpolation, envelope, gains and glide.
#pragma once

#include "engine/MVoiceKernels.h"
#include "engine/MVoiceQuads.h"

#include <cstdint>

class MInstrument;
class MSample;

class MVoice
{
public:
    explicit MVoice (MInstrument& owner);
    virtual ~MVoice();

    MVoice (const MVoice&) = delete;
    MVoice& operator= (const MVoice&) = delete;

    /** Starts the sample, or glides an active voice to the note (legato); a voice
        waiting for its fast release stores the request instead and returns false. */
    virtual bool start (MSample* s, int n, int velocity, int ch);
    /** One output frame at the instrument's current values; true while the voice
        is still active after it (the reference renderer's path). */
    bool renderFrame (const MFrameContext& frame, float& left, float& right);
    /** The frames of a run of output samples, added to the target: the same
        values as renderFrame frame by frame, computed without per-frame dispatch. */
    virtual void renderSpan (const MFrameContext* frames, int count, const MMixTarget& target);

    MSample* sample() const { return currentSample; }
    bool isActive() const { return active; }
    bool isReleasing() const { return releasing; }
    void release();
    void kill();
    virtual void finish();
    void steal();
    void clearPending();
    int note() const { return currentNote; }
    int channel() const { return currentChannel; }
    double startTime() const { return startTimeMs; }
    void setStartTime (double timeMs) { startTimeMs = timeMs; }
    bool isHeld() const { return held; }
    void setHeld (bool isHeldByPedal) { held = isHeldByPedal; }
    bool matchesPending (int n, int ch) const;
    bool isPending() const { return pending; }

    /** Stops at once without release and drops a waiting start. Owner thread. */
    virtual void stopNow();
    /** Frames this voice had to play silent because their refill came too late; none in memory. */
    virtual uint32_t missedRefillDeadlines() const { return 0; }

    void stepEnvelope();
    virtual void interpolate (double position, float& left, float& right);
    virtual void frameAt (int64_t index, float& left, float& right, bool fromNextBuffer);

protected:
    /** One frame with the given interpolation: the whole per-sample voice step. */
    template <typename Interpolate>
    bool step (Interpolate&& interpolateAt, const MFrameContext& frame, float& left, float& right);
    /** Renders a run of output samples: four at a time where the source allows,
        the one-sample step elsewhere. sourceNow() gives the data the voice reads
        now; Ring: the voice reads at source.ring rather than at its position. */
    template <int Kind, bool SixteenBit, bool Ring, typename Source, typename Interpolate>
    void renderRuns (Source&& sourceNow, Interpolate&& interpolateAt, const MFrameContext* frames, int count,
                     const MMixTarget& target);
    /** What stays put while a voice renders runs of samples at once: its
        sample's bounds, envelope rates and gain targets. */
    struct RunCourse
    {
        bool usable = false, looping = false, pitchSteady = false, releaseDropsToZero = false;
        double lowest = 0, highest = 0, loopStart = 0, loopEnd = 0, end = 0, stop = 0;
        double targetLeft = 0, targetRight = 0;
        float releaseRate = 0, attackRate = 0, decayRate = 0, sustain = 0;
    };
    RunCourse runCourse (const MRunSource& source, bool pitchSteady) const;
    /** Advances the voice over the next N samples when it can render them in one go. */
    template <int N, bool Ring>
    bool planRun (const MFrameContext* frames, const RunCourse& course, const MRunSource& source, MRunPlan& plan);
    template <int Kind, bool SixteenBit>
    void interpolateMemory (double framePosition, float& left, float& right) const;
    template <bool SixteenBit>
    void renderMemorySpan (const MFrameContext* frames, int count, const MMixTarget& target);

    void updateIncrement (const MFrameContext& frame) { increment = incrementFor (frame); }
    double incrementFor (const MFrameContext& frame) const;
    /** The sample data of the current sample, for the four-sample path. */
    template <bool SixteenBit>
    MRunSource memorySource() const;
    float interpolateKernel (float x, float ym1, float y0, float y1, float y2) const;
    int outputBus() const;

    MInstrument& instrument;

    MSample* currentSample = nullptr;
    bool mono = false, streaming = false, sixteenBit = false;
    int32_t bufferFrames = 0;
    int32_t interpolation = 0;
    bool active = false, releasing = false, attacking = false, held = false;
    double startTimeMs = 0;
    bool pending = false, killed = false;
    MSample* pendingSample = nullptr;
    uint8_t pendingNote = 0, pendingVelocity = 0, pendingChannel = 0;
    double increment = 1.0;
    double baseRatio = 1.0;
    double position = 0.0;
    uint8_t currentNote = 0, startNote = 0, currentChannel = 0;
    double leftGain = 0.0, rightGain = 0.0;
    float envelope = 0.0f;
    float velocityGain = 1.0f;
    float glideRatio = 1.0f, glideTarget = 1.0f, glideStep = 0.0f, glideTimeMs = 0.0f;
    float previousLeft = 0.0f, previousRight = 0.0f;
    /** Streaming voices limit how far one output sample may move through the sample. */
    double incrementLimit = 1.0e300;
    /** The values of the frame being rendered, for a start that happens inside it. */
    const MFrameContext* frameNow = nullptr;
};
