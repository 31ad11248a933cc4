// A SoundFont 2 file as its presets, instruments, zones and sample headers, with
// the sample data read from the file only when a sample is asked for.
#pragma once

#include "QseAudio.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qse
{
namespace sf2
{
constexpr int generatorCount = 61;

enum Generator : std::uint16_t
{
    startAddrsOffset = 0, endAddrsOffset = 1, startloopAddrsOffset = 2, endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4, endAddrsCoarseOffset = 12, pan = 17, delayVolEnv = 33, attackVolEnv = 34,
    holdVolEnv = 35, decayVolEnv = 36, sustainVolEnv = 37, releaseVolEnv = 38, instrument = 41, keyRange = 43,
    velRange = 44, startloopAddrsCoarseOffset = 45, keynum = 46, velocity = 47, initialAttenuation = 48,
    endloopAddrsCoarseOffset = 50, coarseTune = 51, fineTune = 52, sampleID = 53, sampleModes = 54,
    scaleTuning = 56, exclusiveClass = 57, overridingRootKey = 58,
};

/** The generators a zone sets, by operator; the rest stay unset. */
struct Zone
{
    std::array<std::optional<std::int16_t>, generatorCount> values {};
    std::optional<std::pair<int, int>> keys, velocities;
    int modulators = 0;
};

struct Instrument
{
    std::string name;
    std::optional<Zone> global;
    std::vector<Zone> zones; // each ends in sampleID
};

struct Preset
{
    std::string name;
    int preset = 0, bank = 0;
    std::optional<Zone> global;
    std::vector<Zone> zones; // each ends in instrument
};

struct SampleHeader
{
    std::string name;
    std::uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0, sampleRate = 0;
    int originalPitch = 60, pitchCorrection = 0;
    int link = 0, type = 1;
};

constexpr int monoSample = 1, rightSample = 2, leftSample = 4, romSample = 0x8000;

class File
{
public:
    /** Reads the structure; false with a reason for anything that is not a SoundFont 2
        file or whose indices and sizes do not hold together. */
    bool open (const std::string& path, std::string& error);

    const std::vector<Preset>& presets() const { return presetList; }
    const std::vector<Instrument>& instruments() const { return instrumentList; }
    const std::vector<SampleHeader>& samples() const { return sampleList; }

    /** The frames [first, end) of a sample (and of its partner as the right channel)
        as audio at the sample's rate; 24-bit where the file carries the low bytes. */
    bool readFrames (std::uint32_t first, std::uint32_t end, std::optional<std::uint32_t> rightFirst, int sampleRate,
                     DecodedAudio& audio, std::string& error) const;

    /** The number of sample points in the file's pool. */
    std::uint32_t poolPoints() const { return points; }

private:
    std::string path;
    std::int64_t smplOffset = -1, sm24Offset = -1;
    std::uint32_t points = 0;
    std::vector<Preset> presetList;
    std::vector<Instrument> instrumentList;
    std::vector<SampleHeader> sampleList;
};
} // namespace sf2
} // namespace qse
