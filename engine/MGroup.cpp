#include "engine/MGroup.h"

#include "engine/MSample.h"

MGroup::MGroup (MInstrument& owner, std::string groupName)
    : name (std::move (groupName)), instrument (owner)
{
    params.switchController = 1;
    params.lowKey = 0;
    params.highKey = 127;
    params.highVelocity = 127;
    params.lowVelocity = 0;
    params.attackScale = params.decayScale = params.sustainScale = params.releaseScale = 1.0f;
}

MGroup::~MGroup() = default;

bool MGroup::addSample (MSample* sample)
{
    if (sample == nullptr)
        return false;

    samples.emplace_back (sample);
    sample->group = this;
    sample->updateCoefficients();
    rebuildMap();
    return true;
}

void MGroup::updateSamples()
{
    for (auto& sample : samples)
        sample->updateCoefficients();
}

void MGroup::rebuildMap()
{
    cellSamples.clear();
    cellStart.assign (samples.empty() ? 0 : 128 * 128, 0);
    cellEnd.assign (samples.empty() ? 0 : 128 * 128, 0);
    if (samples.empty())
        return;

    for (int note = 0; note < 128; ++note)
    {
        for (int velocity = 0; velocity < 128; ++velocity)
        {
            const size_t index = (size_t) (note * 128 + velocity);
            cellStart[index] = (uint32_t) cellSamples.size();
            for (auto& sample : samples)
            {
                const auto& p = sample->params;
                if (p.lowKey <= note && note <= p.highKey && p.lowVelocity <= velocity && velocity <= p.highVelocity)
                    cellSamples.push_back (sample.get());
            }
            cellEnd[index] = (uint32_t) cellSamples.size();
        }
    }
}

MSample* MGroup::sampleAt (int index) const
{
    return index >= 0 && index < (int) samples.size() ? samples[(size_t) index].get() : nullptr;
}

MGroup::Cell MGroup::cell (int note, int velocity) const
{
    if (cellStart.empty() || note < 0 || note > 127 || velocity < 0 || velocity > 127)
        return {};

    const size_t index = (size_t) (note * 128 + velocity);
    return { cellSamples.data() + cellStart[index], (int) (cellEnd[index] - cellStart[index]) };
}
