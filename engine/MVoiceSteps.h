// The per-sample voice step and the run loop around it, shared by memory and
// streaming voices so that both render paths compute identical values.
#pragma once

#include "engine/MGroup.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"
#include "engine/MVoice.h"

#include <cmath>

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
    const auto smooth = [] (double& gain, double target)
    {
        const double distance = target - gain;
        if (std::abs (distance) < 0.01)
            gain = target;
        else
            gain += distance > 0.0 ? 0.01 : -0.01;
    };
    smooth (leftGain, targetLeft);
    smooth (rightGain, targetRight);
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

template <typename Interpolate>
inline void MVoice::renderFrames (Interpolate&& interpolateAt, const MFrameContext* frames, int count, const MMixTarget& target)
{
    const MSample* routed = nullptr;
    int bus = 0;
    for (int s = 0; s < count && active; ++s)
    {
        float l, r;
        if (step (interpolateAt, frames[s], l, r))
        {
            if (currentSample != routed) // a start inside the run may change the group
            {
                routed = currentSample;
                bus = outputBus();
            }
            MVoiceKernels::mix (target, s, bus, l, r);
        }
    }
}

