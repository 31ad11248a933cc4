/*
 * Sets up the files a hosted plug-in finds at start and measures the sound it returns. The
 * constructor writes the settings and creates the folder, and addInstrument then fills that
 * folder. Its sine repeats exactly in each 512-frame block, which is what lets steadyLevel compare
 * the blocks' rms values.
 */
#include "HostedLibrary.h"

#include "support/QseFixture.h"
#include "support/RecordFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace qsptest
{
// Needs home to be declared before folder in the class, since members are built in that order.
HostedLibrary::HostedLibrary() : folder (home.pathOf ("library"))
{
    const auto settings = home.path() / ".config" / "Quillon Sampler Player";
    std::filesystem::create_directories (settings);
    std::filesystem::create_directories (std::filesystem::u8path (folder));
    // The stream is a temporary, so the file is written out and closed when this statement ends.
    std::ofstream (settings / "pluginsettings.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        << "  <VALUE name=\"Orvane Studio-VST:KELDA-TRACE-V.01.instruments\" val=\"" << folder << "\"/>\n"
        << "</PROPERTIES>\n";
}

std::string HostedLibrary::addInstrument (const std::string& fileName, const std::string& name, float amplitude, int groups,
                                          int lastGroupBus)
{
    constexpr int frames = 44100;
    // Four whole cycles in a block of 512 frames: every block of a held note has one level.
    const auto sine = sineSamples (frames, 1, 4.0 / 512.0, amplitude);

    auto instrument = smallInstrument (true);
    instrument.name = name;
    instrument.params.polyphonySetting = 8;
    for (int g = 0; g < groups; ++g)
    {
        auto group = qse::newGroup ("Group " + std::to_string (g + 1));
        group.params.activation = 5;
        group.params.active = 1;
        // With a single group, that group is also the last and gets the bus.
        if (g == groups - 1)
            group.params.outputBus = lastGroupBus;
        qse::SampleEntry sample;
        sample.name = "sine";
        sample.record = embeddedRecord (2, 44100, 1, frames, pcmBytes (sine, 16));
        sample.params = wholeSample (frames);
        group.samples.push_back (std::move (sample));
        instrument.groups.push_back (std::move (group));
    }
    return writeQse (folder + "/" + fileName, instrument);
}

// A sine over whole cycles gives its peak / sqrt (2): 0.5 gives 0.354. No samples give 0.
double rms (const float* samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

// Levels of 0.100 and 0.1005 agree and give 0.10025; 0.100 and 0.102 give -1, which no rms value
// can be. Complete silence counts as steady and gives 0.
double steadyLevel (const std::vector<double>& blockLevels)
{
    if (blockLevels.empty())
        return -1.0;
    const auto [low, high] = std::minmax_element (blockLevels.begin(), blockLevels.end());
    if (*high - *low > *high * 0.01)
        return -1.0;
    double sum = 0.0;
    for (double level : blockLevels)
        sum += level;
    return sum / (double) blockLevels.size();
}
} // namespace qsptest
