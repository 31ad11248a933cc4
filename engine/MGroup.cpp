/*
 * Keeps a group's samples and builds the map that tells which of them are candidates for a note
 * and velocity. rebuildMap cuts both axes into zones at the edges of the samples' ranges and
 * stores one list of samples per pair of zones; addSample extends those lists in place when the
 * new sample's edges already exist, and rebuilds otherwise. A lookup goes from note and velocity
 * to their zones, then to the pair's list. The lists share one array that either path can
 * reallocate, so no Cell or span may be in use across such a change.
 */
#include "engine/MGroup.h"

#include "engine/MSample.h"

#include <algorithm>
#include <bit>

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

// Defined here because destroying the unique_ptrs in samples needs the complete MSample, which the
// header only declares.
MGroup::~MGroup() = default;

namespace
{
/** The zone of each of the 128 values, a new zone starting at every edge; returns the number of zones. */
int zonesFromEdges (const std::array<bool, 129>& edges, std::array<std::uint8_t, 128>& zones)
{
    // One sample on keys 60 to 71 sets edges 60 and 72, so 0..59 become zone 0, 60..71 zone 1 and
    // 72..127 zone 2: three zones.
    int zone = 0;
    for (int value = 0; value < 128; ++value)
    {
        if (value > 0 && edges[(size_t) value])
            ++zone;
        zones[(size_t) value] = (std::uint8_t) zone;
    }
    return zone + 1;
}

/** Whether a zone starts at value (0 ... 128); 0 and 128 always bound a zone. */
bool isEdge (const std::array<std::uint8_t, 128>& zones, int value)
{
    return value == 0 || value == 128 || zones[(size_t) value] != zones[(size_t) value - 1];
}

/** The room a list of count entries has: the count rounded up to a power of two. */
std::uint32_t roomFor (std::uint32_t count)
{
    return count == 0 ? 0 : std::bit_ceil (count);
}
} // namespace

MGroup::Rectangle MGroup::rectangleOf (const MSample& sample)
{
    const auto& p = sample.params;
    return Rectangle { std::max (0, p.lowKey), std::min (127, p.highKey), std::max (0, p.lowVelocity), std::min (127, p.highVelocity) };
}

bool MGroup::fitsZones (const Rectangle& r) const
{
    // The upper sides are tested one past the end, since a range ending at 71 needs a new zone to
    // start at 72. An empty rectangle must be ruled out first.
    return isEdge (keyZone, r.lowKey) && isEdge (keyZone, r.highKey + 1)
           && isEdge (velocityZone, r.lowVelocity) && isEdge (velocityZone, r.highVelocity + 1);
}

template <typename Visit>
void MGroup::forEachPair (const Rectangle& r, Visit&& visit) const
{
    if (r.empty())
        return;
    for (int k = keyZone[(size_t) r.lowKey]; k <= keyZone[(size_t) r.highKey]; ++k)
        for (int v = velocityZone[(size_t) r.lowVelocity]; v <= velocityZone[(size_t) r.highVelocity]; ++v)
            visit ((size_t) (k * velocityZones + v));
}

void MGroup::appendToList (size_t pair, MSample* sample)
{
    auto& list = lists[pair];
    // The room is not stored but follows from the count: at 1, 2 or 4 entries the list is full, at
    // 3 there is one slot left.
    if (list.count == roomFor (list.count))
    {
        // The old slots stay behind unused until the next rebuildMap. The copy reads begin() only
        // after the resize, which may have moved the array.
        const auto moved = (std::uint32_t) cellSamples.size();
        cellSamples.resize (cellSamples.size() + std::max<std::uint32_t> (1, 2 * list.count));
        std::copy_n (cellSamples.begin() + list.start, list.count, cellSamples.begin() + moved);
        list.start = moved;
    }
    cellSamples[list.start + list.count++] = sample;
}

bool MGroup::addSample (MSample* sample, MapEntry entry)
{
    if (sample == nullptr)
        return false;

    samples.emplace_back (sample);
    sample->group = this;
    sample->updateCoefficients();

    if (entry == MapEntry::byRebuild)
        return true;

    // A sample answering no cell joins no list.
    const auto r = rectangleOf (*sample);
    // The first sample always rebuilds, because without lists there are no zones to fit.
    if (lists.empty() || (! r.empty() && ! fitsZones (r)))
        rebuildMap();
    else
        forEachPair (r, [this, sample] (size_t pair) { appendToList (pair, sample); });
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
    lists.clear();
    velocityZones = 0;
    if (samples.empty())
        return;

    std::array<bool, 129> keyEdges {}, velocityEdges {};
    for (const auto& sample : samples)
        if (const auto r = rectangleOf (*sample); ! r.empty())
        {
            // highKey + 1 reaches 128 for a range ending at the top key, hence 129 edges.
            keyEdges[(size_t) r.lowKey] = keyEdges[(size_t) r.highKey + 1] = true;
            velocityEdges[(size_t) r.lowVelocity] = velocityEdges[(size_t) r.highVelocity + 1] = true;
        }
    const int keyZones = zonesFromEdges (keyEdges, keyZone);
    velocityZones = zonesFromEdges (velocityEdges, velocityZone);

    // Each sample visits only the zone pairs of its own rectangle: count per pair,
    // lay the lists out with their room, then place the samples in sample order.
    lists.assign ((size_t) (keyZones * velocityZones), List {});
    for (const auto& sample : samples)
        forEachPair (rectangleOf (*sample), [this] (size_t pair) { ++lists[pair].count; });

    std::uint32_t next = 0;
    for (auto& list : lists)
    {
        list.start = next;
        next += roomFor (list.count);
        // The count restarts at zero to serve as the write position of the second pass, which
        // brings it back to the same number.
        list.count = 0;
    }
    cellSamples.resize (next);
    for (const auto& sample : samples)
        forEachPair (rectangleOf (*sample), [this, &sample] (size_t pair) {
            auto& list = lists[pair];
            cellSamples[list.start + list.count++] = sample.get();
        });
}

MSample* MGroup::sampleAt (int index) const
{
    return index >= 0 && index < (int) samples.size() ? samples[(size_t) index].get() : nullptr;
}

MGroup::Cell MGroup::cell (int note, int velocity) const
{
    const auto entries = cellSamplesOf (note, velocity);
    return { entries.data(), (int) entries.size() };
}
