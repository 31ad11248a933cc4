/*
 * Turns a sample's parameter block, combined with its group's block when it has one, into the
 * envelope coefficients, linear gains and loop positions kept in the sample. These results are
 * copies, so a change to either block reaches them only when updateCoefficients() runs again.
 * Streaming mode, sample width and stream buffer length are taken from the instrument once, at
 * construction.
 */
#include "engine/MSample.h"

#include "engine/MConversions.h"
#include "engine/MGroup.h"
#include "engine/MInstrument.h"
#include "engine/MRelaxed.h"
#include "sound/MSoundFile.h"

#include <algorithm>
#include <cmath>

MSample::MSample (MInstrument& owner)
    : instrument (&owner),
      streaming (owner.params.diskStreaming != 0),
      sixteenBit (owner.params.sixteenBit != 0),
      streamFrames (owner.params.streamBufferFrames)
{
}

MSample::~MSample() = default;

// The share of the remaining distance to cover per frame so that about 63% is covered after
// timeMs: 10 ms at 44100 Hz is 441 frames and gives about 0.0023. timeMs must be above 0; the
// caller handles 0 itself.
static float timeCoefficient (float timeMs, float sampleRate)
{
    return 1.0f - std::exp (-1.0f / (timeMs * sampleRate / 1000.0f));
}

void MSample::updateCoefficients()
{
    loopStartPosition = (double) params.loopStart;
    loopEndPosition = (double) params.loopEnd;
    endPosition = (double) params.endFrame;

    const float rate = instrument->sampleRate;
    const auto& p = params;

    float attack = p.attackMs, decay = p.decayMs, releaseTime = p.releaseMs, sustainOffset = 0.0f;
    if (group != nullptr)
    {
        // Host parameters and the panel store into the group's block from other threads.
        const auto& g = group->params;
        attack *= qsp::relaxedLoad (g.attackScale);
        decay *= qsp::relaxedLoad (g.decayScale);
        releaseTime *= qsp::relaxedLoad (g.releaseScale);
        sustainOffset = (qsp::relaxedLoad (g.sustainScale) - 1.0f) * 30.0f;
    }

    const float sustainDb = std::min (0.0f, sustainOffset + p.sustainDb);
    // A decay of 0 yields coefficient 0 below, which could not move the level down to a sustain
    // under 0 dB.
    if (sustainDb < 0.0f && decay == 0.0f)
        decay = 1.0f;
    if (releaseTime <= 0.0f && p.loopModeNow() != MLoopMode::oneShot)
        releaseTime = 1.0f;

    attackCoef = attack > 0.0f ? timeCoefficient (attack, rate) : 1.0f;
    decayCoef = decay > 0.0f ? timeCoefficient (decay, rate) : 0.0f;
    releaseCoef = releaseTime > 0.0f ? timeCoefficient (releaseTime, rate) : 0.0f;
    sustainLevel = std::pow (10.0f, sustainDb / 20.0f);

    float pan = p.pan;
    if (group != nullptr)
    {
        const float groupGainDb = qsp::relaxedLoad (group->params.gainDb);
        // A group gain of -30 dB or less mutes; above that the decibels add up, so -6 and -14 give
        // 0.1.
        volume = groupGainDb <= -30.0f ? 0.0f : std::pow (10.0f, std::min (p.gainDb + groupGainDb, MConversions::maxGainDb) / 20.0f);
        pan += qsp::relaxedLoad (group->params.pan);
    }
    else
    {
        volume = std::pow (10.0f, std::min (p.gainDb, MConversions::maxGainDb) / 20.0f);
    }

    pan = std::clamp (pan, -1.0f, 1.0f);
    if (pan <= 0.0f)
    {
        leftGain = 1.0f;
        rightGain = std::abs (pan + 1.0f);
    }
    else
    {
        rightGain = 1.0f;
        leftGain = std::abs (1.0f - pan);
    }
}
