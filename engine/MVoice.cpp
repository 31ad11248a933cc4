#include "engine/MVoice.h"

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

        const float curveValue = MConversions::velocityCurve (relaxedLoad (p.velocityCurve))[velocity & 0x7F];
        const int floorDb = relaxedLoad (p.velocityFloorDb);
        const int topTrimDb = relaxedLoad (p.velocityTopTrimDb);
        const float velocityDb = curveValue * (float) std::abs (topTrimDb + floorDb) + (float) floorDb;
        velocityGain = s->params.ignoreVelocity != 0 ? 1.0f : MConversions::decibelsToGain (velocityDb);

        leftGain = s->leftGain * s->volume * velocityGain;
        rightGain = s->rightGain * s->volume * velocityGain;

        const float transpose = s->group != nullptr ? relaxedLoad (s->group->params.transpose) : 0.0f;
        float semitones = (transpose * 100.0f + s->params.fineTuneCents) / 100.0f;
        if (s->params.fixedPitch == 0)
            semitones += (float) (n - s->params.rootKey);
        baseRatio = (double) MConversions::semitonesToRatio (semitones) * (double) rateRatio;
    }

    const bool poly = relaxedLoad (p.voiceMode) == 0;
    const float glideTime = poly ? 0.0f : relaxedLoad (p.glideTimeMs);
    glideTimeMs = glideTime;

    float target;
    if (active)
    {
        glideTarget = MConversions::semitonesToRatio ((float) (n - startNote));
        currentNote = (uint8_t) n;
        target = glideTarget;
    }
    else
    {
        glideRatio = MConversions::semitonesToRatio ((float) (instrument.lastNote - n));
        glideTarget = 1.0f;
        target = 1.0f;
    }

    if (glideTime > 0.0f)
        glideStep = (target - glideRatio) / (glideTime * instrument.sampleRate / 1000.0f);
    else
        glideRatio = target;

    if (poly)
        glideRatio = glideTarget = 1.0f;

    updateIncrement();
    currentChannel = (uint8_t) ch;
    active = true;
    releasing = false;
    attacking = true;
    held = false;
    return true;
}

void MVoice::updateIncrement()
{
    float ratio = instrument.bendRatio * glideRatio;
    if (relaxedLoad (instrument.params.lfoTarget) == 1)
        ratio *= MConversions::semitonesToRatio (instrument.lfo.output * relaxedLoad (instrument.params.lfoDepth));
    increment = std::min ((double) ((float) baseRatio * ratio), incrementLimit);
}

bool MVoice::renderFrame (float& left, float& right)
{
    if (! active)
        return false;

    left = right = 0.0f;
    interpolate (position, left, right);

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
        updateIncrement();
    }
    else if (instrument.bendMoving || relaxedLoad (instrument.params.lfoDepth) > 0.0f)
    {
        updateIncrement();
    }

    double p = position + increment;
    if (s->params.loopMode == 2 && p >= (double) s->params.loopEnd)
        p = (double) s->params.loopStart + (p - (double) s->params.loopEnd);
    position = p;
    if (p >= (double) s->params.endFrame)
        finish();

    return active;
}

void MVoice::stepEnvelope()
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

float MVoice::interpolateKernel (float x, float ym1, float y0, float y1, float y2) const
{
    switch (interpolation)
    {
        case 0:
            return y0 + (y1 - y0) * x;
        case 1:
            return ((((y0 - y1) * 3.0f - ym1 + y2) * 0.5f * x + (2.0f * y1 + ym1) - (5.0f * y0 + y2) * 0.5f) * x
                    + (y1 - ym1) * 0.5f) * x + y0;
        case 2:
        {
            const float z = x - 0.5f;
            const float even1 = y0 + y1, odd1 = y1 - y0;
            const float even2 = ym1 + y2, odd2 = y2 - ym1;
            const float c0 = 0.45868972f * even1 + 0.04131402f * even2;
            const float c1 = 0.48068026f * odd1 + 0.17577925f * odd2;
            const float c2 = 0.24614027f * even2 - 0.246185f * even1;
            const float c3 = 0.10174986f * odd2 - 0.36030924f * odd1;
            return ((c3 * z + c2) * z + c1) * z + c0;
        }
        default:
            return 0.0f;
    }
}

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
    active = false;
    killed = false;
    if (pending)
    {
        pending = false;
        if (pendingSample != nullptr)
            start (pendingSample, pendingNote, pendingVelocity, pendingChannel);
    }
}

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
    return pending && pendingNote == n && (pendingChannel == ch || pendingChannel == 0);
}

void MVoice::stopNow()
{
    clearPending();
    active = false;
    killed = false;
    releasing = false;
    held = false;
    currentSample = nullptr;
}
