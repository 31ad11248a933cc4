// Loading an instrument of 1,000 samples, streamed from WAV files beside it or
// embedded in the instrument file, against reading the same bytes straight through
// (as cat to /dev/null would) in the same run.
//
// Every sample is one second of 44.1 kHz mono 16-bit audio, so the streaming
// preload of 44,100 frames reads each sound whole and the load reads the same
// bytes as the plain read. The files are in the page cache after the first pass;
// both sides then measure the cost of reading, not the disk. Counters: cat_ms is
// the plain read of the same files, ratio the load's time over it. range(0) is
// the number of samples per group (the group's key map is rebuilt per sample).
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "QseWriter.h"
#include "engine/MInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace
{
constexpr int kSamples = 1000;
constexpr int kFrames = 44100;

struct Library
{
    qsptest::TempFolder folder;
    std::vector<std::string> wavs;

    Library()
    {
        std::filesystem::create_directories (folder.path() / "wav");
        for (int i = 0; i < kSamples; ++i)
        {
            char name[32];
            std::snprintf (name, sizeof (name), "wav/s%04d.wav", i);
            wavs.push_back (folder.write (name, qsptest::makeWav (qsptest::WavSpec (16, 1, qsptest::sineSamples (kFrames, 1, 0.001 * (i + 1))))));
        }
    }

    /** Writes the instrument once per shape and returns its path and the files it reads. */
    std::pair<std::string, std::vector<std::string>> instrument (bool embedded, int samplesPerGroup)
    {
        const auto path = folder.pathOf ((embedded ? "e" : "r") + std::to_string (samplesPerGroup) + ".qse");
        auto description = qse::newInstrument();
        description.embedded = embedded;
        for (int i = 0; i < kSamples; ++i)
        {
            if (i % samplesPerGroup == 0)
                description.groups.push_back (qse::newGroup ("G" + std::to_string (i / samplesPerGroup)));
            qse::SampleEntry sample;
            std::string error;
            const auto stored = embedded ? "s" + std::to_string (i) : std::filesystem::relative (wavs[(size_t) i], folder.path()).string();
            if (! qse::sampleFromWav (wavs[(size_t) i], stored, sample, error))
                throw std::runtime_error (error);
            sample.params.lowKey = sample.params.highKey = 21 + i % 88;
            description.groups.back().samples.push_back (sample);
        }
        std::string error;
        if (! std::filesystem::exists (path) && ! qse::writeInstrument (description, path, error))
            throw std::runtime_error (error);

        std::vector<std::string> files { path };
        if (! embedded)
            files.insert (files.end(), wavs.begin(), wavs.end());
        return { path, files };
    }
};

Library& library()
{
    static Library shared;
    return shared;
}

/** Reads every file through a 64 KiB buffer and discards the bytes. */
size_t readThrough (const std::vector<std::string>& files)
{
    static std::vector<char> buffer (65536);
    size_t total = 0;
    for (const auto& file : files)
    {
        std::FILE* stream = std::fopen (file.c_str(), "rb");
        if (stream == nullptr)
            continue;
        for (size_t got; (got = std::fread (buffer.data(), 1, buffer.size(), stream)) > 0;)
            total += got;
        std::fclose (stream);
    }
    return total;
}

double bestReadThroughMs (const std::vector<std::string>& files)
{
    double best = 1e30;
    for (int pass = 0; pass < 5; ++pass)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (readThrough (files));
        best = std::min (best, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void load (benchmark::State& state, bool embedded)
{
    const auto [path, files] = library().instrument (embedded, (int) state.range (0));
    const double catMs = bestReadThroughMs (files);

    MInstrument instrument;
    double totalMs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (! instrument.load (path))
            state.SkipWithError ("the instrument did not load");
        totalMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    int loaded = 0;
    for (int g = 0; g < instrument.groupCount(); ++g)
        loaded += instrument.groupAt (g)->sampleCount();
    state.counters["samples"] = loaded;
    state.counters["cat_ms"] = catMs;
    state.counters["ratio"] = totalMs / (double) state.iterations() / catMs;
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) readThrough (files));
}

void referencedStreaming (benchmark::State& state) { load (state, false); }
void embeddedStreaming (benchmark::State& state) { load (state, true); }
} // namespace

BENCHMARK (referencedStreaming)->Arg (100)->Arg (10)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
BENCHMARK (embeddedStreaming)->Arg (100)->Arg (10)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
