// The instrument's side of disk streaming: serving its voices' refills on the
// streaming thread, and keeping the number of open sample files down.
#include "engine/MInstrument.h"

#include "engine/MDSVoice.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"
#include "platform/QspLimits.h"
#include "sound/MSoundFile.h"
#include "sound/MWaveFile.h"

#include <cmath>

namespace
{
/** Hints pay when reads of this many voices can overlap. */
constexpr int minimumVoicesToHint = 2;
} // namespace

void MInstrument::serviceStreams()
{
    if (suspended)
        return;

    // Memory voices have nothing to refill; the voice list only changes under the lock.
    // When several voices wait for fills, their coming reads are hinted to the
    // system first, which then reads them from the disk side by side instead of one
    // after the other; a single refill gains nothing from a hint but its system
    // calls. A fresh start is always hinted: more starts usually follow it at once.
    // Voices that just started play from their preload and need their first buffer
    // soonest: every one of them gets it before any voice gets more.
    const qsp::ScopedLock lock (streamMutex);
    int waiting = 0;
    for (auto& voice : voices)
        if (auto* streamingVoice = dynamic_cast<MDSVoice*> (voice.get()); streamingVoice != nullptr && streamingVoice->awaitsFills())
            ++waiting;
    for (auto& voice : voices)
        if (auto* streamingVoice = dynamic_cast<MDSVoice*> (voice.get()); streamingVoice != nullptr && streamingVoice->awaitsFills()
                                                                          && (waiting >= minimumVoicesToHint || streamingVoice->awaitsFirstFill()))
            streamingVoice->adviseComingFills();
    for (const bool firstFillsOnly : { true, false })
        for (auto& voice : voices)
            if (auto* streamingVoice = dynamic_cast<MDSVoice*> (voice.get()); streamingVoice != nullptr && streamingVoice->refillsOutstanding())
                streamingVoice->serviceRefills (firstFillsOnly);
}

void MInstrument::closeIdleSampleFiles()
{
    if (params.diskStreaming == 0 || openWaveFileCount.load() <= qsp::limits::keptOpenSoundFiles)
        return;

    int excess = openWaveFileCount.load() - qsp::limits::keptOpenSoundFiles;
    const double now = clockMs();
    for (auto& group : groups)
    {
        for (auto& sample : group->samples)
        {
            auto* sound = sample->sound.get();
            if (sound != nullptr && sound->isOpen() && std::abs (qsp::relaxedLoad (sample->lastAccessMs) - now) > qsp::limits::idleSoundFileMs)
            {
                sound->close();
                --excess;
            }
            if (excess <= 0)
                break;
        }
    }
}
