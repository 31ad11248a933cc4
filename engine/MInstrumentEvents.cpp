// Sample-accurate event handling inside render.
#include "engine/MInstrument.h"

#include "engine/MConversions.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"

#include <cmath>

using qsp::relaxedLoad;
using qsp::relaxedStore;

// Events must lie in order of offset: the first one still ahead ends the call, and those behind it
// wait too. eventIndex keeps the place between calls, and the last sample takes whatever is left.
void MInstrument::processEvents (int sampleIndex, bool lastSample)
{
    while (eventIndex < (int) dueEvents.size())
    {
        const auto& event = dueEvents[(size_t) eventIndex];
        // Compared as unsigned, a negative offset would count as huge and wait for the last
        // sample.
        if ((uint32_t) event.offset > (uint32_t) sampleIndex && ! lastSample)
            return;
        handleEvent (event);
        ++eventIndex;
        applyPendingUpdates();
    }
    // Reached only with every event handled. List and index are reset together, or later events
    // would be skipped.
    dueEvents.clear();
    eventIndex = 0;
}

void MInstrument::handleEvent (const EngineEvent& event)
{
    const int type = event.status & 0xF0;
    const int channel = event.status & 0x0F;
    const int data1 = event.data1 & 0x7F;
    const int data2 = event.data2 & 0x7F;
    const bool noteOn = type == 0x90 && data2 > 0;
    const bool noteOff = type == 0x80 || (type == 0x90 && data2 == 0);

    // Stored first, because updateGroupActivation tests a group's controller range against this
    // value.
    if (type == 0xB0)
        controllerValue[data1] = (uint8_t) data2;

    // Runs before the loop below, so a key-switch note can also sound in the groups it has just
    // activated.
    updateGroupActivation (type, channel, data1);

    for (auto* group : activeGroups)
    {
        const bool releaseTrigger = relaxedLoad (group->params.releaseTrigger) != 0;
        if (noteOn)
        {
            if (! releaseTrigger)
                triggerGroup (*group, data1, data2);
            noteVelocity[data1] = (uint8_t) data2;
            noteOnTimeMs[data1] = nowMs();
        }
        else if (noteOff && releaseTrigger && ! sustainDown)
        {
            triggerGroup (*group, data1, releaseTriggerVelocity (*group, data1));
        }
    }

    if (noteOff)
        releaseNote (data1, channel);

    switch (type)
    {
        case 0xA0:
            if (params.lfoDepthSourceNow() == MLfoSource::afterTouch)
                relaxedStore (params.lfoDepth, (float) data2 / 127.0f);
            break;
        case 0xB0:
            handleController (data1, data2);
            break;
        case 0xC0:
            program = (uint8_t) data1;
            break;
        case 0xE0:
        {
            const int bend = data2 * 128 + data1;
            // The 14-bit bend has its centre at 8192: with a range of 2, a bend of 12288 gives x =
            // 0.5, one semitone up.
            const float x = bend == 8192 ? 0.0f : (float) bend * (1.0f / 8192.0f) - 1.0f;
            relaxedStore (bendTargetRatio, MConversions::semitonesToRatio ((float) bendRangeSemitones * x));
            break;
        }
        default:
            break;
    }
}

int MInstrument::releaseTriggerVelocity (const MGroup& group, int note) const
{
    const int velocity = noteVelocity[note] == 0 ? 127 : noteVelocity[note];
    const double decayMs = (double) relaxedLoad (group.params.releaseTriggerDecayMs);
    if (decayMs <= 0.0)
        return velocity;

    const double heldMs = nowMs() - noteOnTimeMs[note];
    // Fades in a straight line with the time held: velocity 100, a decay of 1000 ms and 250 ms
    // held give 75.
    return heldMs < decayMs ? (int) ((1.0 - heldMs / decayMs) * velocity) : 0;
}

void MInstrument::releaseNote (int note, int channel)
{
    // Voices carry the channel plus one, which leaves 0 for those that a note-off on any channel
    // may release.
    const int tag = channel + 1;
    // Releasing a voice never makes an earlier one releasable, so one pass
    // reaches every voice that rescanning after each release would.
    for (auto* voice : voiceTable)
    {
        if (! voice->isActive() || voice->isReleasing())
        {
            // A voice that is idle or already releasing needs no release, but a matching pending
            // note is dropped by its note-off.
            if (voice->matchesPending (note, tag))
                voice->clearPending();
            continue;
        }

        const auto* s = voice->sample();
        const bool oneShot = s->params.loopModeNow() == MLoopMode::oneShot;
        const bool otherChannel = voice->channel() != 0 && voice->channel() != tag;
        // Voices of release-trigger groups are left alone: handleEvent may have just started them
        // for this same note-off.
        const bool releaseSample = s->group != nullptr && relaxedLoad (s->group->params.releaseTrigger) != 0;
        if (oneShot || voice->note() != note || otherChannel || releaseSample)
            continue;

        if (sustainDown)
            voice->setHeld (true);
        else
            voice->release();
    }
}
