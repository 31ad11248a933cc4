// Sample-accurate event handling inside render.
#include "engine/MInstrument.h"

void MInstrument::processEvents (int sampleIndex, bool lastSample)
{
    while (eventIndex < (int) dueEvents.size())
    {
        const auto& event = dueEvents[(size_t) eventIndex];
        if ((uint32_t) event.offset > (uint32_t) sampleIndex && ! lastSample)
            return;
        handleEvent (event);
        ++eventIndex;
        applyPendingUpdates();
    }
    dueEvents.clear();
    eventIndex = 0;
}

void MInstrument::handleEvent (const EngineEvent& event)
{
    if ((event.status & 0xF0) == 0xB0)
        controllerValue[event.data1] = event.data2;
}
