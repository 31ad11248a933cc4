// Which of a cell's samples a note plays: the group's selection rules.
#include "engine/MGroup.h"

#include "engine/MInstrument.h"
#include "engine/MRelaxed.h"

using qsp::relaxedLoad;

// Relaxed loads, because other threads may store these limits while the audio thread tests them.
bool MGroup::answers (int note, int velocity) const
{
    return note >= relaxedLoad (params.lowKey) && note <= relaxedLoad (params.highKey)
           && velocity >= relaxedLoad (params.lowVelocity) && velocity <= relaxedLoad (params.highVelocity);
}

// Out-of-range notes and velocities end here, before they could index past the 128-entry zone
// tables; a group without samples gives an empty span too.
std::span<MSample* const> MGroup::cellSamplesOf (int note, int velocity) const
{
    if (lists.empty() || note < 0 || note > 127 || velocity < 0 || velocity > 127)
        return {};
    const auto& list = lists[(size_t) (keyZone[(size_t) note] * velocityZones + velocityZone[(size_t) velocity])];
    return { cellSamples.data() + list.start, list.count };
}

MSample* MGroup::pickSample (int note, int velocity)
{
    if (! answers (note, velocity))
        return nullptr;
    const auto entries = cellSamplesOf (note, velocity);
    const int count = (int) entries.size();
    if (count == 0)
        return nullptr;

    // One index per group, shared by all its cells.
    const int previous = roundRobinIndex;
    // The previous index may come from a larger cell. Round robin wraps it by the current count:
    // after index 4, a cell of 3 samples plays (4 + 1) % 3 = 2.
    int index;
    switch (params.selectionNow())
    {
        case MSampleSelection::roundRobin:
            index = (previous + 1) % count;
            break;
        case MSampleSelection::randomRobin:
            index = instrument.random.below (count);
            // Steps on from a repeat to the next sample. With one sample the index stays 0, and
            // the bound on step ends the loop.
            for (int step = 0; step < count && index == previous; ++step)
                index = (index + 1) % count;
            break;
        case MSampleSelection::stack: // never asked: stacked samples are taken one by one
        case MSampleSelection::totalRandom:
        default: // and any number that names no rule
            index = instrument.random.below (count);
            break;
    }

    roundRobinIndex = index;
    return entries[(size_t) index];
}

// Callers repeat the call with the same note and velocity until it returns null; stopping earlier
// leaves stackIndex midway, and the next note would start from there.
MSample* MGroup::nextStackedSample (int note, int velocity)
{
    if (answers (note, velocity))
    {
        const auto entries = cellSamplesOf (note, velocity);
        if (stackIndex >= 0 && stackIndex < (int) entries.size())
            return entries[(size_t) stackIndex++];
    }
    stackIndex = 0;
    return nullptr;
}
