// The per-sample voice step and the run loop around it, shared by memory and
// streaming voices so that both render paths compute identical values.
#pragma once

#include "engine/MGroup.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"
#include "engine/MVoice.h"
#include "engine/MVoiceQuads.h"

#include <cmath>

/** Moves a gain toward its target by at most 0.01 per sample. */
inline void smoothGain (double& gain, double target)
{
    const double distance = target - gain;
    if (std::abs (distance) < 0.01)
        gain = target;
    else
        gain += distance > 0.0 ? 0.01 : -0.01;
}

inline void MVoice::stepEnvelope()
{
    const auto* s = currentSample;
    if (releasing)
    {
        if (s->releaseCoef == 0.0f)
            envelope = 0.0f;
        const float k = (pending || killed) ? 0.02242f : s->releaseCoef;
        envelope = envelope + (-0.5873016f - envelope) * k;
        if (envelope <= 0.0f)
            finish();
    }
    else if (attacking)
    {
        envelope = envelope + (1.5873016f - envelope) * s->attackCoef;
        if (envelope > 1.0f)
        {
            envelope = 1.0f;
            attacking = false;
        }
    }
    else if (s->decayCoef != 0.0f)
    {
        envelope = envelope + (s->sustainLevel - envelope) * s->decayCoef;
    }
}

template <typename Interpolate>
QSP_ALWAYS_INLINE bool MVoice::step (Interpolate&& interpolateAt, const MFrameContext& frame, float& left, float& right)
{
    if (! active)
        return false;

    frameNow = &frame;
    left = right = 0.0f;
    interpolateAt (position, left, right);

    stepEnvelope();
    left *= envelope;
    right *= envelope;

    const auto* s = currentSample;
    const double targetLeft = (double) (s->volume * s->leftGain * velocityGain);
    const double targetRight = (double) (s->volume * s->rightGain * velocityGain);
    smoothGain (leftGain, targetLeft);
    smoothGain (rightGain, targetRight);
    left = (float) (left * leftGain);
    right = (float) (right * rightGain);

    if (glideTimeMs > 0.0f)
    {
        const float next = glideRatio + glideStep;
        if ((glideStep >= 0.0f && next >= glideTarget) || (glideStep < 0.0f && next <= glideTarget))
            glideRatio = glideTarget;
        else
            glideRatio = next;
        updateIncrement (frame);
    }
    else if (frame.bendMoving || frame.lfoDepth > 0.0f)
    {
        updateIncrement (frame);
    }

    double p = position + increment;
    if (s->params.loopMode == 2 && p >= s->loopEndPosition)
        p = s->loopStartPosition + (p - s->loopEndPosition);
    position = p;
    if (p >= s->endPosition)
        finish();

    frameNow = nullptr;
    return active;
}

inline int MVoice::outputBus() const
{
    const auto* group = currentSample != nullptr ? currentSample->group : nullptr;
    return group != nullptr ? qsp::relaxedLoad (group->params.outputBus) : 0;
}

template <bool Ring>
QSP_ALWAYS_INLINE bool MVoice::planQuad (const MFrameContext* frames, bool pitchSteady, const MQuadSource& source, MQuad& quad)
{
    // The step of each of the four samples without its interpolation, on copies
    // of the state: nothing is kept unless all four stay inside the data and none
    // of them ends the voice, so the one-sample step can take over exactly.
    const auto* s = currentSample;
    const double loopStart = s->loopStartPosition, loopEnd = s->loopEndPosition, end = s->endPosition;
    const bool looping = s->params.loopMode == 2;
    // Positions read lie in [lowest, highest): frames 1 to available - 3 of the data.
    const double lowest = (double) (source.firstFrame + 1);
    const double highest = (double) (source.firstFrame + source.available - 2);
    if (source.firstFrame + source.available >= (int64_t) 0x7FFFFFF0)
        return false;
    double p = position, ring = Ring ? *source.ring : 0.0, inc = increment;

    // A steady pitch that cannot reach the loop end, the end or the ring's limit
    // within the quad: the positions only add up. The margin covers the rounding
    // of four additions against one product.
    const double reach = 4.0 * inc + 1.0;
    const double stop = looping ? std::min (loopEnd, end) : end;
    if (pitchSteady && p + reach < stop && (! Ring || ring + reach < source.ringLimit))
    {
        double at = Ring ? ring : p;
        for (int k = 0; k < 4; ++k)
        {
            quad.at[k] = at;
            at += inc;
            p = Ring ? p + inc : at;
        }
        const auto inside = [=] (double frame) { return frame >= lowest && frame < highest; };
        if (! (inside (quad.at[0]) && inside (quad.at[3]))) // the four run one way
            return false;
        if constexpr (Ring)
            ring = at;
    }
    else
    {
        for (int k = 0; k < 4; ++k)
        {
            const double at = Ring ? ring : p;
            if (! (at >= lowest && at < highest))
                return false;
            quad.at[k] = at;
            if constexpr (Ring)
            {
                ring += inc; // the ring moves before the pitch is updated
                if (ring >= source.ringLimit)
                    return false;
            }

            const auto& frame = frames[k];
            if (frame.bendMoving || frame.lfoDepth > 0.0f)
                inc = incrementFor (frame);
            double next = p + inc;
            if (looping && next >= loopEnd)
                next = loopStart + (next - loopEnd);
            if (next >= end)
                return false;
            p = next;
        }
    }
    MVoiceQuads::locate (quad, source.firstFrame);

    float env = envelope;
    bool attack = attacking;
    if (releasing)
    {
        const float rate = (pending || killed) ? 0.02242f : s->releaseCoef;
        const bool dropsToZero = s->releaseCoef == 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            const float from = dropsToZero ? 0.0f : env;
            env = from + (-0.5873016f - from) * rate;
            if (env <= 0.0f)
                return false;
            quad.envelope[k] = env;
        }
    }
    else
    {
        const float attackRate = s->attackCoef, decayRate = s->decayCoef, sustain = s->sustainLevel;
        for (int k = 0; k < 4; ++k)
        {
            if (attack)
            {
                env = env + (1.5873016f - env) * attackRate;
                if (env > 1.0f)
                {
                    env = 1.0f;
                    attack = false;
                }
            }
            else if (decayRate != 0.0f)
            {
                env = env + (sustain - env) * decayRate;
            }
            quad.envelope[k] = env;
        }
    }

    double gl = leftGain, gr = rightGain;
    const double targetLeft = (double) (s->volume * s->leftGain * velocityGain);
    const double targetRight = (double) (s->volume * s->rightGain * velocityGain);
    quad.gainsSettled = gl == targetLeft && gr == targetRight;
    if (quad.gainsSettled)
    {
        quad.leftGain[0] = gl;
        quad.rightGain[0] = gr;
    }
    else
    {
        for (int k = 0; k < 4; ++k)
        {
            smoothGain (gl, targetLeft);
            smoothGain (gr, targetRight);
            quad.leftGain[k] = gl;
            quad.rightGain[k] = gr;
        }
    }

    position = p;
    increment = inc;
    envelope = env;
    attacking = attack;
    leftGain = gl;
    rightGain = gr;
    if constexpr (Ring)
        *source.ring = ring;
    return true;
}

template <int Kind, bool SixteenBit, bool Ring, typename Source, typename Interpolate>
inline void MVoice::renderRuns (Source&& sourceNow, Interpolate&& interpolateAt, const MFrameContext* frames, int count,
                                const MMixTarget& target)
{
    int s = 0;
    while (s < count && active)
    {
#if QSP_HAS_LANES
        // Four samples at a time while the voice keeps its pitch course and reads
        // inside one block of data; anything else takes the one-sample step.
        if (glideTimeMs <= 0.0f && s + 4 <= count)
        {
            const MQuadSource source = sourceNow();
            if (source.data != nullptr)
            {
                const int bus = outputBus();
                MQuad quad;
                while (s + 4 <= count && planQuad<Ring> (frames + s, target.pitchSteady, source, quad))
                {
                    MVoiceQuads::render<Kind, SixteenBit> (source, quad, target, s, bus);
                    s += 4;
                }
                if (s >= count)
                    break;
            }
        }
#endif
        float l, r;
        if (step (interpolateAt, frames[s], l, r))
            MVoiceKernels::mix (target, s, outputBus(), l, r); // a start inside the run may change the group
        ++s;
    }
}
