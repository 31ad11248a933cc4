// Running measurements of one output bus while a render streams past: peak, RMS
// and the samples that reached full scale, with the first time one did. Constant
// memory whatever the length.
#pragma once

#include <cstdint>
#include <vector>

class BusLevels
{
public:
    /** A sample of this magnitude or more is clipped: full scale in the file. */
    static constexpr float fullScale = 1.0f;

    BusLevels (int bus, std::vector<int> channels) : busNumber (bus), channelIndices (std::move (channels)) {}

    /** Takes one block of the processor's output; start is its first frame in the render. */
    void add (const float* const* output, int frames, std::int64_t start);

    int bus() const { return busNumber; }
    const std::vector<int>& channels() const { return channelIndices; }
    double peak() const { return peakMagnitude; }
    /** Over all of the bus's channels. */
    double rms() const;
    std::int64_t clippedSamples() const { return clipped; }
    /** The frame of the first clipped sample, or -1. */
    std::int64_t firstClippedFrame() const { return firstClipped; }

private:
    int busNumber;
    std::vector<int> channelIndices;
    double peakMagnitude = 0.0;
    double energy = 0.0;
    std::int64_t samples = 0;
    std::int64_t clipped = 0;
    std::int64_t firstClipped = -1;
};
