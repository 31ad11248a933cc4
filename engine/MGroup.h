// A group of samples with its own parameter block and key/velocity map.
#pragma once

#include "engine/MParameterBlocks.h"

#include <atomic>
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

    /** Appends the sample (taking ownership), computes its coefficients and rebuilds
        the map. False for null. Owner thread, never while the audio thread renders. */
    bool addSample (MSample* sample);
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

    // The 128 x 128 cells share one array: cell (n, v) is cellSamples[cellStart[i] .. cellEnd[i])
    // with i = n * 128 + v. A group without samples holds no map at all.
    std::vector<MSample*> cellSamples;
    std::vector<uint32_t> cellStart;
    std::vector<uint32_t> cellEnd;
};
