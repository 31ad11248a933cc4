/*
 * Owns the samples of one group and turns their key and velocity ranges into a compact lookup map.
 * Adding a sample takes ownership, links it back to the group, computes its coefficients and
 * rebuilds the map. The map is a snapshot holding raw pointers into the sample list: a range
 * edited later, or a sample removed, calls for another rebuildMap() before the next lookup.
 */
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

// Defined here because deleting the samples needs the complete MSample type, which the header only
// forward-declares.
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

namespace
{
/** The zone of each of the 128 values, a new zone starting at every edge; returns the number of zones. */
int zonesFromEdges (const std::array<bool, 129>& edges, std::array<std::uint8_t, 128>& zones)
{
    int zone = 0;
    for (int value = 0; value < 128; ++value)
    {
        // An edge at 0 opens no new zone, since zone 0 already starts there. Edges at 60 and 73
        // give zone 0 for 0..59, 1 for 60..72 and 2 for 73..127, so 3 is returned.
        if (value > 0 && edges[(size_t) value])
            ++zone;
        zones[(size_t) value] = (std::uint8_t) zone;
    }
    return zone + 1;
}
} // namespace

void MGroup::rebuildMap()
{
    cellSamples.clear();
    zoneStart.clear();
    velocityZones = 0;
    // An empty zoneStart is what cellSamplesOf() takes as "no map".
    if (samples.empty())
        return;

    struct Rectangle
    {
        int lowKey, highKey, lowVelocity, highVelocity;
        bool empty() const { return lowKey > highKey || lowVelocity > highVelocity; }
    };
    const auto rectangleOf = [] (const MSample& sample)
    {
        // Clamping keeps every index inside the zone arrays; a range of 130..140 becomes 130..127
        // and counts as empty.
        const auto& p = sample.params;
        return Rectangle { std::max (0, p.lowKey), std::min (127, p.highKey), std::max (0, p.lowVelocity), std::min (127, p.highVelocity) };
    };

    std::array<bool, 129> keyEdges {}, velocityEdges {};
    for (const auto& sample : samples)
        if (const auto r = rectangleOf (*sample); ! r.empty())
        {
            // Marks the first value and the one after the last: 60..72 marks 60 and 73. A range
            // ending at 127 marks 128, hence 129 flags.
            keyEdges[(size_t) r.lowKey] = keyEdges[(size_t) r.highKey + 1] = true;
            velocityEdges[(size_t) r.lowVelocity] = velocityEdges[(size_t) r.highVelocity + 1] = true;
        }
    const int keyZones = zonesFromEdges (keyEdges, keyZone);
    velocityZones = zonesFromEdges (velocityEdges, velocityZone);

    // Each sample visits only the zone pairs of its own rectangle: count per pair,
    // lay the lists out, then place the samples in sample order.
    const auto forEachPair = [this, &rectangleOf] (const MSample& sample, auto&& visit)
    {
        const auto r = rectangleOf (sample);
        if (r.empty())
            return;
        for (int k = keyZone[(size_t) r.lowKey]; k <= keyZone[(size_t) r.highKey]; ++k)
            for (int v = velocityZone[(size_t) r.lowVelocity]; v <= velocityZone[(size_t) r.highVelocity]; ++v)
                visit ((size_t) (k * velocityZones + v));
    };

    // Counts go one place up, so the running sum turns them into start offsets: counts 2, 0, 1 are
    // stored as 0, 2, 0, 1 and become 0, 2, 2, 3.
    zoneStart.assign ((size_t) (keyZones * velocityZones) + 1, 0);
    for (const auto& sample : samples)
        forEachPair (*sample, [this] (size_t pair) { ++zoneStart[pair + 1]; });
    for (size_t i = 1; i < zoneStart.size(); ++i)
        zoneStart[i] += zoneStart[i - 1];

    cellSamples.resize (zoneStart.back());
    // Write positions are a copy, because zoneStart must keep the starts for lookups.
    std::vector<std::uint32_t> next (zoneStart.begin(), zoneStart.end() - 1);
    for (const auto& sample : samples)
        forEachPair (*sample, [this, &next, &sample] (size_t pair) { cellSamples[next[pair]++] = sample.get(); });
}

MSample* MGroup::sampleAt (int index) const
{
    return index >= 0 && index < (int) samples.size() ? samples[(size_t) index].get() : nullptr;
}

MGroup::Cell MGroup::cell (int note, int velocity) const
{
    // The returned pointer aims into cellSamples, so it is good only until the next rebuildMap().
    const auto entries = cellSamplesOf (note, velocity);
    return { entries.data(), (int) entries.size() };
}
