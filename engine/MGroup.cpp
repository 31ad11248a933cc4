#include "engine/MGroup.h"

#include "engine/MSample.h"

#include <algorithm>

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
    cellStart.assign (samples.empty() ? 0 : 128 * 128 + 1, 0);
    cellEnd.assign (samples.empty() ? 0 : 128 * 128, 0);
    if (samples.empty())
        return;

    // Each sample visits only the cells of its own key and velocity rectangle:
    // count per cell, lay the cells out, then place the samples in sample order.
    struct Rectangle
    {
        int lowKey, highKey, lowVelocity, highVelocity;
    };
    const auto rectangleOf = [] (const MSample& sample)
    {
        const auto& p = sample.params;
        return Rectangle { std::max (0, p.lowKey), std::min (127, p.highKey), std::max (0, p.lowVelocity), std::min (127, p.highVelocity) };
    };

    for (const auto& sample : samples)
    {
        const auto r = rectangleOf (*sample);
        for (int note = r.lowKey; note <= r.highKey; ++note)
            for (int velocity = r.lowVelocity; velocity <= r.highVelocity; ++velocity)
                ++cellStart[(size_t) (note * 128 + velocity) + 1];
    }
    for (size_t i = 1; i < cellStart.size(); ++i)
        cellStart[i] += cellStart[i - 1];

    cellSamples.resize (cellStart.back());
    std::copy (cellStart.begin(), cellStart.end() - 1, cellEnd.begin());
    for (const auto& sample : samples)
    {
        const auto r = rectangleOf (*sample);
        for (int note = r.lowKey; note <= r.highKey; ++note)
            for (int velocity = r.lowVelocity; velocity <= r.highVelocity; ++velocity)
                cellSamples[cellEnd[(size_t) (note * 128 + velocity)]++] = sample.get();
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
