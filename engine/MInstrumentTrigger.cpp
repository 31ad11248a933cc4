// Turning a note into voices: sample choice per group, choke groups and the voice search.
#include "engine/MInstrument.h"

#include "engine/MConversions.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"

using qsp::relaxedLoad;
using qsp::relaxedStore;

void MInstrument::triggerGroup (MGroup& group, int note, int velocity)
{
    const int channelTag = group.params.activationNow() == MGroupActivation::channel ? relaxedLoad (group.params.midiChannel) + 1 : 0;
    const int fixed = relaxedLoad (params.fixedVelocity);
    // The cell is chosen by the played velocity; a fixed velocity only sets the level.
    const int startVelocity = fixed >= 1 && fixed <= 127 ? fixed : velocity;

    if (group.params.selectionNow() != MSampleSelection::stack)
    {
        if (auto* s = group.pickSample (note, velocity))
            startSample (s, note, startVelocity, channelTag);
    }
    else
    {
        while (auto* s = group.nextStackedSample (note, velocity))
            startSample (s, note, startVelocity, channelTag);
    }

    if (params.lfoDepthSourceNow() == MLfoSource::velocity)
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
    const MVoiceMode mode = params.voiceModeNow();
    if (mode == MVoiceMode::mono && ! suspended)
        for (auto& voice : voices)
            voice->kill();

    if (mode == MVoiceMode::legato)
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
