// Turning a note into voices: sample choice per group, choke groups and the voice search.
#include "engine/MInstrument.h"

#include "engine/MConversions.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"

using qsp::relaxedLoad;
using qsp::relaxedStore;

void MInstrument::triggerGroup (MGroup& group, int note, int velocity)
{
    const int channelTag = relaxedLoad (group.params.activation) == 1 ? relaxedLoad (group.params.midiChannel) + 1 : 0;
    const int fixed = relaxedLoad (params.fixedVelocity);
    // The cell is chosen by the played velocity; a fixed velocity only sets the level.
    const int startVelocity = fixed >= 1 && fixed <= 127 ? fixed : velocity;

    if (relaxedLoad (group.params.selection) != 0)
    {
        if (auto* s = group.pickSample (note, velocity))
            startSample (s, note, startVelocity, channelTag);
    }
    else
    {
        while (auto* s = group.nextStackedSample (note, velocity))
            startSample (s, note, startVelocity, channelTag);
    }

    if (relaxedLoad (params.lfoDepthSource) == 3)
        relaxedStore (params.lfoDepth, MConversions::velocityCurve (relaxedLoad (params.velocityCurve))[velocity & 0x7F]);
}

void MInstrument::startSample (MSample* sample, int note, int velocity, int channelTag)
{
    chokeVoices (sample->params.chokeGroup);
    if (auto* voice = findVoice())
    {
        voice->setStartTime (nowMs());
        voice->start (sample, note, velocity, channelTag);
    }
    relaxedStore (lastNote, note); // the panel shows it
}

void MInstrument::chokeVoices (int chokeGroup)
{
    if (chokeGroup == 0)
        return;
    for (auto* voice : voiceTable)
        if (voice->isActive() && voice->sample()->params.chokeGroup == chokeGroup)
            voice->kill();
}

MVoice* MInstrument::findVoice()
{
    const int mode = relaxedLoad (params.voiceMode);
    if (mode == 1 && ! suspended)
        for (auto& voice : voices)
            voice->kill();

    if (mode == 2)
    {
        for (auto* voice : voiceTable)
        {
            if (! voice->isActive())
                continue;
            // A releasing voice of the last note starts over after a fast release;
            // any other sounding voice glides to the new note.
            if (voice->isReleasing() && voice->note() == lastNote)
                voice->steal();
            return voice;
        }
    }

    MVoice* oldest = nullptr;
    for (auto* voice : voiceTable)
    {
        if (! voice->isActive())
            return voice;
        if (oldest == nullptr || voice->startTime() < oldest->startTime())
            oldest = voice;
    }

    // Every voice sounds: the oldest fades out fast and then takes the new note.
    if (oldest != nullptr)
        oldest->steal();
    return oldest;
}
