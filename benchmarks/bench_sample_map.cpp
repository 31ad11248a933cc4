// Loading one group of many samples that all answer the same keys and velocities
// (round robins, layers, stacked articulations) against the same number of samples
// spread one key each over the keyboard, in the same run. The samples are short
// and embedded in one instrument file, so both loads read the same bytes and the
// difference is what entering the samples in the group's key map costs.
// range(0) is the number of samples; the counter ratio is the overlapping load's
// time over the spread one's for the same count.
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "QseWriter.h"
#include "engine/MInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace
{
constexpr int kFrames = 64;

enum class Layout
{
    overlapping,
    spread
};

struct Instruments
{
    qsptest::TempFolder folder;
    std::string wav = folder.write ("s.wav", qsptest::makeWav (qsptest::WavSpec (16, 1, qsptest::sineSamples (kFrames, 1, 0.01))));
    std::map<std::pair<Layout, int>, std::string> written;

    const std::string& instrument (Layout layout, int count)
    {
        auto& path = written[{ layout, count }];
        if (! path.empty())
            return path;

        auto description = qse::newInstrument();
        description.embedded = true;
        description.groups.push_back (qse::newGroup ("G"));
        for (int i = 0; i < count; ++i)
        {
            qse::SampleEntry sample;
            std::string error;
            if (! qse::sampleFromWav (wav, "s" + std::to_string (i), sample, error))
                throw std::runtime_error (error);
            auto& p = sample.params;
            if (layout == Layout::overlapping)
            {
                p.lowKey = 36, p.highKey = 96, p.lowVelocity = 0, p.highVelocity = 127;
            }
            else
            {
                p.lowKey = p.highKey = i % 128, p.lowVelocity = 0, p.highVelocity = 127;
            }
            description.groups.back().samples.push_back (sample);
        }
        path = folder.pathOf ((layout == Layout::overlapping ? "o" : "s") + std::to_string (count) + ".qse");
        std::string error;
        if (! qse::writeInstrument (description, path, error))
            throw std::runtime_error (error);
        return path;
    }
};

Instruments& instruments()
{
    static Instruments shared;
    return shared;
}

double loadMs (const std::string& path)
{
    MInstrument instrument;
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = instrument.load (path);
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    return loaded ? ms : -1.0;
}

/** Times the overlapping load; the spread load of the same count runs alternately as its reference. */
void overlappingGroup (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto& overlapping = instruments().instrument (Layout::overlapping, count);
    const auto& spread = instruments().instrument (Layout::spread, count);

    double overlappingMs = 0, spreadMs = 0;
    for (auto _ : state)
    {
        const double o = loadMs (overlapping);
        const double s = loadMs (spread);
        if (o < 0 || s < 0)
            state.SkipWithError ("the instrument did not load");
        overlappingMs += o;
        spreadMs += s;
        state.SetIterationTime (o / 1000.0);
    }
    state.counters["spread_ms"] = spreadMs / (double) state.iterations();
    state.counters["ratio"] = overlappingMs / spreadMs;
}
} // namespace

BENCHMARK (overlappingGroup)->Arg (100)->Arg (400)->Arg (1000)->Arg (2000)->Arg (4000)->Unit (benchmark::kMillisecond)->UseManualTime()->MinTime (1.0);
