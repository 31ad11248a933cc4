// A group of samples with its own parameter block and key/velocity map.
#pragma once

#include "engine/MParameterBlocks.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class MInstrument;
class MSample;

class MGroup
{
public:
    explicit MGroup (MInstrument& owner, std::string groupName);
    ~MGroup();

    MGroup (const MGroup&) = delete;
    MGroup& operator= (const MGroup&) = delete;

    /** When an added sample enters the key/velocity map: at once, or by a rebuildMap
        the caller makes before the group is played (a loader adding many samples). */
    enum class MapEntry
    {
        now,
        byRebuild
    };
    /** Appends the sample (taking ownership), computes its coefficients and enters it
        in the map as entry says. False for null. Owner thread, never while the audio
        thread renders. */
    bool addSample (MSample* sample, MapEntry entry = MapEntry::now);
    /** Recomputes every sample's coefficients. */
    void updateSamples();
    /** Rebuilds the key/velocity map; never on the audio thread. */
    void rebuildMap();

    int sampleCount() const { return (int) samples.size(); }
    MSample* sampleAt (int index) const;

    /** The samples listed in cell (note, velocity), in sample order. */
    struct Cell
    {
        const MSample* const* entries = nullptr;
        int count = 0;
    };
    Cell cell (int note, int velocity) const;

    /** The sample the selection rule (round robin, random robin, total random)
        picks for the note, or null. Audio thread. */
    MSample* pickSample (int note, int velocity);
    /** For a stack: the cell's samples one by one, then null (and the stack starts over). */
    MSample* nextStackedSample (int note, int velocity);

    MGroupParams params {};
    std::string name;
    std::vector<std::unique_ptr<MSample>> samples;
    int roundRobinIndex = 0;
    int stackIndex = 0;
    /** Set by other threads after they changed params; the audio thread recomputes. */
    std::atomic<bool> samplesDirty { false };

    MInstrument& instrument;

private:
    /** Inside the group's own key and velocity ranges. */
    bool answers (int note, int velocity) const;
    std::span<MSample* const> cellSamplesOf (int note, int velocity) const;

    struct Rectangle
    {
        int lowKey, highKey, lowVelocity, highVelocity;
        bool empty() const { return lowKey > highKey || lowVelocity > highVelocity; }
    };
    static Rectangle rectangleOf (const MSample& sample);
    /** True when all four sides of the rectangle lie on existing zone edges. */
    bool fitsZones (const Rectangle& r) const;
    /** Calls visit (pair) for every pair of zones the rectangle covers. */
    template <typename Visit>
    void forEachPair (const Rectangle& r, Visit&& visit) const;
    /** Appends the sample to one pair's list, moving the list to the end of
        cellSamples with twice the room when it is full. */
    void appendToList (size_t pair, MSample* sample);

    // Notes fall into key zones and velocities into velocity zones: the ranges
    // between the edges of the samples' own ranges. All cells of one pair of zones
    // list the same samples, so the map keeps one list per pair, not per cell:
    // a group of one sample answering everything holds one list of one entry.
    // Pair (k, v) is cellSamples[start .. start + count) of lists[k * velocityZones + v].
    // Each list has room for its count rounded up to a power of two, so a sample
    // whose sides lie on existing edges is appended in time proportional to the
    // pairs it covers; a sample that adds an edge rebuilds the map, which happens
    // at most once per possible edge. A group without samples holds no lists at all.
    struct List
    {
        std::uint32_t start = 0, count = 0;
    };
    std::array<std::uint8_t, 128> keyZone {};
    std::array<std::uint8_t, 128> velocityZone {};
    int velocityZones = 0;
    std::vector<List> lists;
    std::vector<MSample*> cellSamples;
};
