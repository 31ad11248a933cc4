// Which groups receive an event: switching by channel, key, controller or program.
// Runs on the audio thread before every event; it and the change queue are the only
// writers of activeGroups while audio runs.
#include "engine/MInstrument.h"

#include "engine/MRelaxed.h"

using qsp::relaxedLoad;
using qsp::relaxedStore;

void MInstrument::setGroupActive (MGroup* group, bool shouldBeActive)
{
    if (shouldBeActive)
        activateGroup (group);
    else
        deactivateGroup (group);
}

void MInstrument::updateGroupActivation (int type, int channel, int data1)
{
    bool keySwitched = false;
    for (auto& owned : groups)
    {
        auto* group = owned.get();
        const auto& p = group->params;
        if (relaxedLoad (p.muted) != 0)
        {
            deactivateGroup (group);
            continue;
        }

        switch (p.activationNow())
        {
            case MGroupActivation::always:
                activateGroup (group);
                break;
            case MGroupActivation::channel:
                setGroupActive (group, channel == relaxedLoad (p.midiChannel));
                break;
            case MGroupActivation::note:
                if (type == 0x90 && data1 == relaxedLoad (p.switchNote))
                {
                    // The first key switch of the event clears the list; the editor
                    // hears of it through the activation that follows.
                    if (! keySwitched)
                    {
                        keySwitched = true;
                        for (auto* active : activeGroups)
                            relaxedStore (active->params.active, 0);
                        activeGroups.clear();
                    }
                    activateGroup (group);
                }
                break;
            case MGroupActivation::controller:
                if (data1 == relaxedLoad (p.switchController))
                {
                    const int value = controllerValue[data1];
                    setGroupActive (group, value >= relaxedLoad (p.switchLow) && value <= relaxedLoad (p.switchHigh));
                }
                break;
            case MGroupActivation::program:
                setGroupActive (group, program == relaxedLoad (p.switchProgram));
                break;
            case MGroupActivation::manual:
                break; // events leave it as it is
            default:
                break; // a stored number that names no activation: left as it is
        }
    }
}
