// MIDI controllers: they write instrument and group parameters on the audio thread,
// which then recomputes the derived state right after the event (applyPendingUpdates),
// so a controller takes effect at its own sample.
#include "engine/MInstrument.h"

#include "engine/MRelaxed.h"

#include <cmath>

using qsp::relaxedLoad;
using qsp::relaxedStore;

// The member pointer picks which scale to write. Each group updates its samples once its new value
// is stored, and the instrument-wide update runs once, after the last group.
void MInstrument::setEveryGroupScale (float MGroupParams::*scale, float value)
{
    for (auto& group : groups)
    {
        relaxedStore (group->params.*scale, value);
        group->updateSamples();
    }
    updateParameters();
}

void MInstrument::handleController (int controller, int value)
{
    const float v = (float) value;
    switch (controller)
    {
        case 1:
            // With another depth source the wheel is ignored, so it cannot overwrite the depth
            // that aftertouch sets in handleEvent.
            if (params.lfoDepthSourceNow() == MLfoSource::modWheel)
                relaxedStore (params.lfoDepth, v / 127.0f);
            break;
        case 6:
            // A value of 0 keeps the former range. Only the range is stored here; handleEvent
            // applies it when the next pitch bend arrives.
            if (value > 0)
                relaxedStore (bendRangeSemitones, value);
            break;
        case 7:
            // Linear in decibels: 127 gives 0 dB and 0 gives -60 dB.
            relaxedStore (params.gainDb, (127.0f - v) / 127.0f * -60.0f);
            updateParameters();
            break;
        case 8:
        case 10:
            // 64 is the centre: 0 gives -1, 127 about 0.98.
            relaxedStore (params.pan, (v - 64.0f) / 64.0f);
            updateParameters();
            break;
        case 11:
            // Holds until the next parameter update sets the target from gainDb again.
            masterGainTarget = std::pow (10.0f, (127.0f - v) / 127.0f * -30.0f / 20.0f);
            break;
        case 64:
            if (value >= 64)
            {
                // While set, releaseNote holds voices instead of releasing them, and handleEvent
                // starts no release-trigger groups.
                sustainDown = true;
            }
            else
            {
                sustainDown = false;
                releaseVoices (true, false);
            }
            break;
        case 72: setEveryGroupScale (&MGroupParams::releaseScale, v / 63.5f); break;
        case 73: setEveryGroupScale (&MGroupParams::attackScale, v / 63.5f); break;
        case 74:
            // The fifth power of v / 127: 64 gives about 0.03 and 127 gives 1. Zero is set apart
            // to keep it out of the logarithm.
            relaxedStore (params.filterCutoff, value == 0 ? 0.0f : std::exp (std::log (v / 127.0f) / 0.2f));
            updateParameters();
            break;
        case 75: setEveryGroupScale (&MGroupParams::decayScale, v / 63.5f); break;
        case 76: setEveryGroupScale (&MGroupParams::sustainScale, v / 127.0f * 2.0f); break;
        case 91:
            relaxedStore (params.reverbSend, v / 127.0f);
            updateParameters();
            break;
        case 120:
        case 123:
            releaseVoices (false, true);
            break;
        case 121:
            resetControllers();
            break;
        default:
            break;
    }
}
