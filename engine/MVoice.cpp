/*
 * Plays one sample from a note's start to its end. A start on an idle voice copies the sample's
 * and instrument's settings into the voice and derives its gains and base pitch ratio; a start on
 * a sounding voice only moves the glide target. Rendering then reads frames around a fractional
 * position, either one at a time through the virtual interpolate() or in spans with the
 * interpolation kind and sample width fixed at compile time. A stolen voice stores the next start,
 * and finish() carries it out.
 */
#include "engine/MVoice.h"
#include "engine/MLanes.h"
#include "engine/MVoiceSteps.h"

#include "engine/MConversions.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"

#include <algorithm>
#include <cmath>

using qsp::relaxedLoad;

MVoice::MVoice (MInstrument& owner) : instrument (owner) {}

MVoice::~MVoice() = default;

bool MVoice::start (MSample* s, int n, int velocity, int ch)
{
    if (s == nullptr)
        return false;

    // The stolen voice is still sounding, so the request is only noted; a later one overwrites it.
    // False tells the caller that nothing has started yet.
    if (pending)
    {
        pendingSample = s;
        pendingNote = (uint8_t) n;
        pendingVelocity = (uint8_t) velocity;
        pendingChannel = (uint8_t) ch;
        return false;
    }

    previousLeft = previousRight = 0.0f;
    const auto& p = instrument.params;

    // A sounding voice skips this block and so keeps its sample, position, envelope, gains and
    // baseRatio; only its glide changes below.
    if (! active)
    {
        currentSample = s;
        mono = s->mono;
        streaming = s->streaming;
        bufferFrames = relaxedLoad (p.streamBufferFrames);
        sixteenBit = s->sixteenBit;
        interpolation = relaxedLoad (p.interpolation);
        position = (double) s->params.startFrame;

        envelope = 0.0f;
        killed = false;
        increment = 1.0;
        releasing = false;
        attacking = true;
        startNote = currentNote = (uint8_t) n;
        glideRatio = 1.0f;

        const float rateRatio = s->sourceSampleRate / instrument.sampleRate;

        // The mask keeps the index within 0 to 127.
        const float curveValue = MConversions::velocityCurve (relaxedLoad (p.velocityCurve))[velocity & 0x7F];
        const int floorDb = relaxedLoad (p.velocityFloorDb);
        const int topTrimDb = relaxedLoad (p.velocityTopTrimDb);
        // Summed wide: stored values from files may be any 32-bit number.
        const float velocityDb = curveValue * (float) std::abs ((double) topTrimDb + (double) floorDb) + (float) floorDb;
        velocityGain = s->params.ignoreVelocity != 0 ? 1.0f
                                                     : MConversions::decibelsToGain (std::min (velocityDb, MConversions::maxGainDb));

        leftGain = s->leftGain * s->volume * velocityGain;
        rightGain = s->rightGain * s->volume * velocityGain;

        const float transpose = s->group != nullptr ? relaxedLoad (s->group->params.transpose) : 0.0f;
        float semitones = (transpose * 100.0f + s->params.fineTuneCents) / 100.0f;
        if (s->params.fixedPitch == 0)
            semitones += (float) n - (float) s->params.rootKey; // a stored root key may be any integer
        // Corrects for the sample's own rate as well: 44100 Hz data in a 48000 Hz instrument, an
        // octave above the root, advances about 2 * 0.91875 = 1.8375 frames per output sample.
        baseRatio = (double) MConversions::semitonesToRatio (semitones) * (double) rateRatio;
    }

    const bool poly = p.voiceModeNow() == MVoiceMode::poly;
    const float glideTime = poly ? 0.0f : relaxedLoad (p.glideTimeMs);
    glideTimeMs = glideTime;

    float target;
    if (active)
    {
        // Measured from startNote because baseRatio still belongs to that note: a voice started at
        // 60 and moved to 67 aims 7 semitones up, from wherever glideRatio stands now.
        glideTarget = MConversions::semitonesToRatio ((float) (n - startNote));
        currentNote = (uint8_t) n;
        target = glideTarget;
    }
    else
    {
        // A new note begins at the pitch of the last one and glides to its own, which is ratio 1:
        // after note 60, note 64 begins 4 semitones low, at about 0.79.
        glideRatio = MConversions::semitonesToRatio ((float) (instrument.lastNote - n));
        glideTarget = 1.0f;
        target = 1.0f;
    }

    // The step is linear in the ratio and counted per output sample: 100 ms at 48000 Hz spreads
    // the way to the target over 4800 steps. Without a glide time the ratio jumps there at once,
    // which also avoids a division by zero.
    if (glideTime > 0.0f)
        glideStep = (target - glideRatio) / (glideTime * instrument.sampleRate / 1000.0f);
    else
        glideRatio = target;

    if (poly)
        glideRatio = glideTarget = 1.0f;

    // Must follow the glide and baseRatio settings above, which the increment is computed from. A
    // start made by finish() during a render uses the values of that very frame when frameNow is
    // set.
    updateIncrement (frameNow != nullptr ? *frameNow : instrument.frameContext());
    currentChannel = (uint8_t) ch;
    active = true;
    releasing = false;
    attacking = true;
    held = false;
    return true;
}

double MVoice::incrementFor (const MFrameContext& frame) const
{
    float ratio = frame.bendRatio * glideRatio;
    if (frame.lfoOnPitch)
        ratio *= MConversions::semitonesToRatio (frame.lfoOutput * frame.lfoDepth);
    // The ratios are multiplied in float, and the limit is applied last, so bend, glide and LFO
    // together cannot exceed it.
    return std::min ((double) ((float) baseRatio * ratio), incrementLimit);
}

bool MVoice::renderFrame (const MFrameContext& frame, float& left, float& right)
{
    // Goes through the virtual interpolate(), so a derived voice can supply its own frames.
    return step ([this] (double at, float& l, float& r) { interpolate (at, l, r); }, frame, left, right);
}

template <int Kind, bool SixteenBit>
QSP_ALWAYS_INLINE void MVoice::interpolateMemory (double framePosition, float& left, float& right) const
{
    const auto* s = currentSample;
    const void* data = SixteenBit ? (const void*) s->intData.data() : (const void*) s->floatData.data();
    const int channels = s->channelCount;
    const int64_t frames = s->framesInMemory;

    const int64_t i = (int64_t) framePosition;
    const float x = (float) (framePosition - (double) i);
    // A whole position returns the stored frame itself. This is not just a shortcut: kind 2 does
    // not pass through its points, and a lone 1 at y0 would come out as about 0.59.
    if (x == 0.0f)
    {
        MVoiceKernels::frameAt<SixteenBit> (data, channels, frames, i, left, right);
        return;
    }

#if QSP_HAS_LANES
    // The kernel reads frames i - 1 to i + 2, so all four must exist: of 100 frames, i may run
    // from 1 to 97. Positions nearer the ends take the checked path below.
    if (channels == 2 && i >= 1 && i + 2 < frames)
    {
        MVoiceKernels::interpolateStereo<Kind, SixteenBit> (data, i, x, left, right);
        return;
    }
#endif

    float lm1 = 0.0f, rm1 = 0.0f, l0, r0, l1, r1, l2, r2;
    if (i >= 1 && i + 2 < frames)
    {
        // All four frames are inside the data: read them without the end checks.
        const auto at = [data] (size_t index)
        {
            if constexpr (SixteenBit)
                return (float) static_cast<const int16_t*> (data)[index] * (1.0f / 32768.0f);
            else
                return static_cast<const float*> (data)[index];
        };
        // Index of the first value of frame i - 1: for i = 5 in stereo that is 8, and the four
        // frames fill values 8 to 15.
        const size_t base = (size_t) (i - 1) * (size_t) channels;
        if (channels > 1)
        {
            lm1 = at (base), rm1 = at (base + 1);
            l0 = at (base + 2), r0 = at (base + 3);
            l1 = at (base + 4), r1 = at (base + 5);
            l2 = at (base + 6), r2 = at (base + 7);
        }
        else
        {
            lm1 = rm1 = at (base);
            l0 = r0 = at (base + 1);
            l1 = r1 = at (base + 2);
            l2 = r2 = at (base + 3);
        }
    }
    else
    {
        // The frame before the first counts as silence, while frameAt repeats the last frame past
        // the end: of 100 frames, i = 98 reads 97, 98, 99 and 99 again.
        if (i >= 1)
            MVoiceKernels::frameAt<SixteenBit> (data, channels, frames, i - 1, lm1, rm1);
        MVoiceKernels::frameAt<SixteenBit> (data, channels, frames, i, l0, r0);
        MVoiceKernels::frameAt<SixteenBit> (data, channels, frames, i + 1, l1, r1);
        MVoiceKernels::frameAt<SixteenBit> (data, channels, frames, i + 2, l2, r2);
    }
#if QSP_HAS_LANES
    if (! mono)
    {
        // Both channels in one go: the same operations as the two scalar calls.
        const Lanes both = MVoiceKernels::interpolate<Kind, Lanes> (Lanes (x), Lanes::pair (lm1, rm1), Lanes::pair (l0, r0),
                                                                    Lanes::pair (l1, r1), Lanes::pair (l2, r2));
        left = both.lane0();
        right = both.lane1();
        return;
    }
#endif
    left = MVoiceKernels::interpolate<Kind> (x, lm1, l0, l1, l2);
    right = mono ? left : MVoiceKernels::interpolate<Kind> (x, rm1, r0, r1, r2);
}

// Leaves the source at its defaults unless the sample has the expected width and one or two
// channels, the only layouts described here.
template <bool SixteenBit>
MRunSource MVoice::memorySource() const
{
    MRunSource source;
    const auto* s = currentSample;
    if (s->sixteenBit == SixteenBit && (s->channelCount == 1 || s->channelCount == 2))
    {
        source.data = SixteenBit ? (const void*) s->intData.data() : (const void*) s->floatData.data();
        source.channels = s->channelCount;
        source.available = s->framesInMemory;
    }
    return source;
}

template <bool SixteenBit>
void MVoice::renderMemorySpan (const MFrameContext* frames, int count, const MMixTarget& target)
{
    // Passed as a callable rather than a value, because a waiting start may change currentSample
    // in the middle of the span.
    const auto source = [this] { return memorySource<SixteenBit>(); };
    switch (interpolation)
    {
        case 0: renderRuns<0, SixteenBit, false> (source, [this] (double at, float& l, float& r) { interpolateMemory<0, SixteenBit> (at, l, r); }, frames, count, target); break;
        case 1: renderRuns<1, SixteenBit, false> (source, [this] (double at, float& l, float& r) { interpolateMemory<1, SixteenBit> (at, l, r); }, frames, count, target); break;
        case 2: renderRuns<2, SixteenBit, false> (source, [this] (double at, float& l, float& r) { interpolateMemory<2, SixteenBit> (at, l, r); }, frames, count, target); break;
        // Any other setting uses kind 3, whose kernel returns silence between frames; whole
        // positions still give the stored frame.
        default: renderRuns<3, SixteenBit, false> (source, [this] (double at, float& l, float& r) { interpolateMemory<3, SixteenBit> (at, l, r); }, frames, count, target); break;
    }
}

void MVoice::renderSpan (const MFrameContext* frames, int count, const MMixTarget& target)
{
    // A restart inside the run stays in the same instrument, so in the same width.
    if (currentSample != nullptr && currentSample->sixteenBit)
        renderMemorySpan<true> (frames, count, target);
    else
        renderMemorySpan<false> (frames, count, target);
}

float MVoice::interpolateKernel (float x, float ym1, float y0, float y1, float y2) const
{
    return MVoiceKernels::interpolate (interpolation, x, ym1, y0, y1, y2);
}

// Same steps as interpolateMemory, including the whole-position case, but each frame comes from
// the virtual frameAt and the kind is chosen at run time.
void MVoice::interpolate (double framePosition, float& left, float& right)
{
    const int64_t i = (int64_t) framePosition;
    const float x = (float) (framePosition - (double) i);

    if (x == 0.0f)
    {
        frameAt (i, left, right, false);
        return;
    }

    float lm1 = 0.0f, rm1 = 0.0f, l0, r0, l1, r1, l2, r2;
    if (i >= 1)
        frameAt (i - 1, lm1, rm1, false);
    frameAt (i, l0, r0, false);
    frameAt (i + 1, l1, r1, false);
    frameAt (i + 2, l2, r2, false);

    left = interpolateKernel (x, lm1, l0, l1, l2);
    right = mono ? left : interpolateKernel (x, rm1, r0, r1, r2);
}

// The flag has no effect here, as the sample is asked for the frame by index alone.
void MVoice::frameAt (int64_t index, float& left, float& right, bool)
{
    currentSample->frameAt (index, left, right);
}

void MVoice::release()
{
    if (active)
        releasing = true;
}

void MVoice::kill()
{
    if (active)
    {
        killed = true;
        releasing = true;
    }
}

void MVoice::finish()
{
    // Both active and pending must be cleared before start() is called: a pending voice would
    // merely store the request again, and an active one would glide instead of starting afresh.
    active = false;
    killed = false;
    if (pending)
    {
        pending = false;
        if (pendingSample != nullptr)
            start (pendingSample, pendingNote, pendingVelocity, pendingChannel);
    }
}

// The first call releases the voice and makes it wait for a new request. A second call during that
// wait ends the old sound at once, and finish() starts the stored request.
void MVoice::steal()
{
    if (pending)
    {
        finish();
    }
    else
    {
        pending = true;
        release();
    }
}

void MVoice::clearPending()
{
    pending = false;
    pendingSample = nullptr;
}

bool MVoice::matchesPending (int n, int ch) const
{
    // A request stored with channel 0 matches a note on any channel; otherwise both note and
    // channel must agree.
    return pending && pendingNote == n && (pendingChannel == ch || pendingChannel == 0);
}

// Does not go through finish(), which would start a waiting request; the request is dropped here
// instead.
void MVoice::stopNow()
{
    clearPending();
    active = false;
    killed = false;
    releasing = false;
    held = false;
    currentSample = nullptr;
}
