// The per-sample voice step and the run loop around it, shared by memory and
// streaming voices so that both render paths compute identical values.
#pragma once

#include "engine/MGroup.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"
#include "engine/MVoice.h"
#include "engine/MVoiceQuads.h"
#include "engine/MVoiceWide.h"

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
    if (s->params.loopModeNow() == MLoopMode::loop && p >= s->loopEndPosition)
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

inline MVoice::RunCourse MVoice::runCourse (const MRunSource& source, bool pitchSteady) const
{
    const auto* s = currentSample;
    RunCourse c;
    // Positions read lie in [lowest, highest): frames 1 to available - 3 of the data,
    // whole frames that fit 32 bits.
    c.usable = source.data != nullptr && source.firstFrame + source.available < (int64_t) 0x7FFFFFF0;
    c.lowest = (double) (source.firstFrame + 1);
    c.highest = (double) (source.firstFrame + source.available - 2);
    c.looping = s->params.loopModeNow() == MLoopMode::loop;
    c.loopStart = s->loopStartPosition;
    c.loopEnd = s->loopEndPosition;
    c.end = s->endPosition;
    c.stop = c.looping ? std::min (c.loopEnd, c.end) : c.end;
    c.pitchSteady = pitchSteady;
    c.releaseRate = (pending || killed) ? 0.02242f : s->releaseCoef;
    c.releaseDropsToZero = s->releaseCoef == 0.0f;
    c.attackRate = s->attackCoef;
    c.decayRate = s->decayCoef;
    c.sustain = s->sustainLevel;
    c.targetLeft = (double) (s->volume * s->leftGain * velocityGain);
    c.targetRight = (double) (s->volume * s->rightGain * velocityGain);
    return c;
}

template <int N, bool Ring>
QSP_ALWAYS_INLINE bool MVoice::planRun (const MFrameContext* frames, const RunCourse& c, const MRunSource& source, MRunPlan& plan)
{
    // The step of each of the N samples without its interpolation, on copies of
    // the state: nothing is kept unless all N stay inside the data and none of
    // them ends the voice, so the one-sample step can take over exactly.
    static_assert (N % 4 == 0 && N <= MRunPlan::capacity);
    double p = position, ring = Ring ? *source.ring : 0.0, inc = increment;

    // A steady pitch that cannot reach the loop end, the end or the ring's limit
    // within the run: the positions only add up. The margin covers the rounding
    // of N additions against one product.
    const double reach = N * inc + 1.0;
    if (c.pitchSteady && p + reach < c.stop && (! Ring || ring + reach < source.ringLimit))
    {
        double at = Ring ? ring : p;
        for (int k = 0; k < N; ++k)
        {
            plan.at[k] = at;
            at += inc;
            p = Ring ? p + inc : at;
        }
        const auto inside = [&c] (double frame) { return frame >= c.lowest && frame < c.highest; };
        if (! (inside (plan.at[0]) && inside (plan.at[N - 1]))) // the positions run one way
            return false;
        if constexpr (Ring)
            ring = at;
    }
    else
    {
        for (int k = 0; k < N; ++k)
        {
            const double at = Ring ? ring : p;
            if (! (at >= c.lowest && at < c.highest))
                return false;
            plan.at[k] = at;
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
            if (c.looping && next >= c.loopEnd)
                next = c.loopStart + (next - c.loopEnd);
            if (next >= c.end)
                return false;
            p = next;
        }
    }
    for (int first = 0; first < N; first += 4)
        MVoiceQuads::locate (plan, first, source.firstFrame);

    float env = envelope;
    bool attack = attacking;
    if (releasing)
    {
        for (int k = 0; k < N; ++k)
        {
            const float from = c.releaseDropsToZero ? 0.0f : env;
            env = from + (-0.5873016f - from) * c.releaseRate;
            if (env <= 0.0f)
                return false;
            plan.envelope[k] = env;
        }
    }
    else if (! attack && c.decayRate == 0.0f)
    {
        for (int k = 0; k < N; ++k) // holding its level
            plan.envelope[k] = env;
    }
    else
    {
        for (int k = 0; k < N; ++k)
        {
            if (attack)
            {
                env = env + (1.5873016f - env) * c.attackRate;
                if (env > 1.0f)
                {
                    env = 1.0f;
                    attack = false;
                }
            }
            else if (c.decayRate != 0.0f)
            {
                env = env + (c.sustain - env) * c.decayRate;
            }
            plan.envelope[k] = env;
        }
    }

    double gl = leftGain, gr = rightGain;
    plan.gainsSettled = gl == c.targetLeft && gr == c.targetRight;
    if (plan.gainsSettled)
    {
        plan.leftGain[0] = gl; // the renderers read only these
        plan.rightGain[0] = gr;
    }
    else
    {
        for (int k = 0; k < N; ++k)
        {
            smoothGain (gl, c.targetLeft);
            smoothGain (gr, c.targetRight);
            plan.leftGain[k] = gl;
            plan.rightGain[k] = gr;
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
        // Eight or four samples at a time while the voice has no glide and reads
        // inside one block of data; anything else takes the one-sample step.
        if (glideTimeMs <= 0.0f && s + 4 <= count)
        {
            const MRunSource source = sourceNow();
            const RunCourse course = runCourse (source, target.pitchSteady);
            if (course.usable)
            {
                const int bus = outputBus();
                MRunPlan plan;
 #if QSP_HAS_WIDE
                if (target.wide)
                    for (; s + 8 <= count && planRun<8, Ring> (frames + s, course, source, plan); s += 8)
                        MVoiceWide::render<Kind, SixteenBit> (source, plan, target, s, bus);
 #endif
                for (; s + 4 <= count && planRun<4, Ring> (frames + s, course, source, plan); s += 4)
                    MVoiceQuads::render<Kind, SixteenBit> (source, plan, target, s, bus);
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
