/*
 * Runs stereo audio in place through up to five stages in a fixed order: distortion, convolution,
 * delay, chorus, reverb. configure copies the parameters into on/off flags and stage settings, and
 * the process calls read only those copies, so a parameter change is heard after the next
 * configure. prepare sets the rate that configure later passes to the drive and delay stages.
 */
#include "effects/MEffectRack.h"

#include "effects/MNoteDivision.h"
#include "engine/MRelaxed.h"
#include "platform/QspLimits.h"

#include <algorithm>
#include <cmath>

namespace
{

// Instrument files and saved states may hold any value, and the stages do not
// bound what they are given: each level is taken within its host parameter's
// range, 0 to 1.
float level (const float& field) noexcept
{
    // One load, so the value tested is the value clamped. NaN would pass through clamp, hence the
    // finite test; 1.7 gives 1, but infinity gives 0.
    const float value = qsp::relaxedLoad (field);
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
}
} // namespace

MEffectRack::MEffectRack() = default;
MEffectRack::~MEffectRack() = default;

void MEffectRack::configure (MInstrumentParams& params)
{
    using qsp::relaxedLoad;

    distortionOn = relaxedLoad (params.distortionOn) != 0;
    delayOn = relaxedLoad (params.delayOn) != 0;
    chorusOn = relaxedLoad (params.chorusOn) != 0;
    reverbOn = relaxedLoad (params.reverbOn) != 0;

    juce::Reverb::Parameters room;
    room.roomSize = level (params.reverbSize);
    room.damping = level (params.reverbDamping);
    room.wetLevel = level (params.reverbMix);
    room.width = level (params.reverbWidth);

    // With reverb off, a positive send turns it on with a fixed room and the send as wet level:
    // 0.25 gives wet 0.25 and, below, dry 0.75.
    if (const float send = level (params.reverbSend); ! reverbOn && send > 0.0f)
    {
        reverbOn = true;
        room.wetLevel = send;
        room.damping = 1.0f;
        room.roomSize = 0.6f;
        room.width = 0.7f;
        // Overwrites the four stored reverb settings, which is why params is not const. The stored
        // on flag is left alone, so the next configure takes this branch again.
        qsp::relaxedStore (params.reverbMix, room.wetLevel);
        qsp::relaxedStore (params.reverbDamping, room.damping);
        qsp::relaxedStore (params.reverbSize, room.roomSize);
        qsp::relaxedStore (params.reverbWidth, room.width);
    }

    if (distortionOn)
    {
        const float drive = level (params.distortionDrive);
        const float gain = level (params.distortionGain);
        const float mix = level (params.distortionMix);
        for (auto* unit : { &driveLeft, &driveRight })
        {
            // Each call steps the drive ramp once, so a new drive value is reached over repeated
            // configure calls.
            unit->setDrive (drive, sampleRate);
            unit->setGainTarget (gain);
            unit->setMixTarget (mix);
        }
    }

    convolutionOn = relaxedLoad (params.convolutionOn) != 0;

    if (delayOn)
        configureDelay (params);

    if (chorusOn)
        chorus.configure (level (params.chorusFrequency), level (params.chorusMod), level (params.chorusMix));

    if (reverbOn)
    {
        room.dryLevel = 1.0f - room.wetLevel;
        room.freezeMode = 0.0f;
        reverb.setParameters (room);
    }
}

void MEffectRack::configureDelay (const MInstrumentParams& params) noexcept
{
    using qsp::relaxedLoad;

    const float freeTime = relaxedLoad (params.delayTimeSec); // the delay ignores times it cannot hold
    const int32_t sync[2] = { relaxedLoad (params.delaySyncLeft), relaxedLoad (params.delaySyncRight) };
    for (int channel = 0; channel < 2; ++channel)
    {
        // Each channel has its own sync setting; one without a note division falls back to the
        // free time.
        const auto division = noteDivisionSeconds (sync[channel], tempoBpm, beatUnit);
        delay.setTime (channel, division ? static_cast<float> (*division) : freeTime, sampleRate);
    }
    delay.setFeedback (level (params.delayFeedback));
    delay.setMixTarget (level (params.delayMix));
}

void MEffectRack::prepare (double newSampleRate)
{
    // Written as a negated range test so that NaN is rejected too; the previous rate and stage
    // state then stay in force.
    if (! (newSampleRate >= qsp::limits::minEffectSampleRate && newSampleRate <= qsp::limits::maxEffectSampleRate))
        return;

    sampleRate = newSampleRate;
    reverb.setSampleRate (sampleRate);
    chorus.prepare (sampleRate);
    for (auto* unit : { &driveLeft, &driveRight, &convolutionLeft, &convolutionRight })
        unit->prepare();
    delay.prepare (sampleRate);
    reverb.reset();
}

// Only stored here: synced delay times change at the next configure with the delay on.
void MEffectRack::setTempo (float newTempoBpm, int32_t newBeatUnit) noexcept
{
    tempoBpm = newTempoBpm;
    beatUnit = newBeatUnit;
}

void MEffectRack::processSample (float& left, float& right) noexcept
{
    // Shares the block path, so both forms differ at most by the convolver's rounding.
    processBlock (&left, &right, 1);
}

void MEffectRack::processBlock (float* left, float* right, int numFrames) noexcept
{
    // Stage by stage over the run: each stage depends only on its own past, so
    // this equals the frame-by-frame order.
    if (numFrames <= 0)
        return;

    if (distortionOn)
        for (int n = 0; n < numFrames; ++n)
        {
            driveLeft.processDrive (left[n]);
            driveRight.processDrive (right[n]);
        }

    if (convolutionOn)
    {
        convolutionLeft.processConvolution (left, numFrames);
        convolutionRight.processConvolution (right, numFrames);
    }

    // A stage that is off is not advanced, so its process state stands still meanwhile.
    if (delayOn)
        for (int n = 0; n < numFrames; ++n)
            delay.process (left[n], right[n]);

    if (chorusOn)
        for (int n = 0; n < numFrames; ++n)
            chorus.process (left[n], right[n]);

    if (reverbOn)
        reverb.processStereo (left, right, numFrames);
}
