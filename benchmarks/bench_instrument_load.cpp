// Loading an instrument of 1,000 samples, from WAV files beside it or embedded in
// the instrument file, streamed or held in memory, against reading the same files
// whole straight through (as cat to /dev/null would) in the same run.
//
// Every sample is one second of 44.1 kHz mono 16-bit audio: a memory load reads
// every sound whole, as the plain read does; a streamed load reads each sound's
// preload (its first frames) only. The files are in the page cache after the
// first pass; both sides then measure the cost of reading, not the disk. The cold
// runs drop the files from the page cache before each plain read and each load,
// so both read from the disk. Counters: cat_ms is the plain read of the same
// files, ratio the load's time over it. range(0) is the number of samples per group.
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "QseWriter.h"
#include "engine/MInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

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
    std::pair<std::string, std::vector<std::string>> instrument (bool embedded, bool streamed, int samplesPerGroup)
    {
        const auto path = folder.pathOf ((embedded ? "e" : "r") + std::string (streamed ? "s" : "m") + std::to_string (samplesPerGroup) + ".qse");
        auto description = qse::newInstrument();
        description.embedded = embedded;
        description.params.diskStreamingSetting = streamed ? 1 : 0;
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

/** Drops the files from the page cache, so that the next read comes from the disk. */
void evict (const std::vector<std::string>& files)
{
    for (const auto& file : files)
        if (const int fd = ::open (file.c_str(), O_RDONLY); fd >= 0)
        {
            ::fdatasync (fd);
            ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close (fd);
        }
}

template <typename Work>
double timedMs (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void load (benchmark::State& state, bool embedded, bool streamed, bool cold)
{
    const auto [path, files] = library().instrument (embedded, streamed, (int) state.range (0));
    double catMs = cold ? 0.0 : bestReadThroughMs (files);

    MInstrument instrument;
    double totalMs = 0;
    for (auto _ : state)
    {
        if (cold)
        {
            evict (files);
            catMs += timedMs ([&files] { benchmark::DoNotOptimize (readThrough (files)); });
            evict (files);
        }
        bool loaded = false;
        const double ms = timedMs ([&] { loaded = instrument.load (path); });
        if (! loaded)
            state.SkipWithError ("the instrument did not load");
        totalMs += ms;
        state.SetIterationTime (ms / 1000.0);
    }
    if (cold)
        catMs /= (double) state.iterations();

    int loaded = 0;
    for (int g = 0; g < instrument.groupCount(); ++g)
        loaded += instrument.groupAt (g)->sampleCount();
    state.counters["samples"] = loaded;
    state.counters["cat_ms"] = catMs;
    state.counters["ratio"] = totalMs / (double) state.iterations() / catMs;
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) readThrough (files));
}

void referencedStreaming (benchmark::State& state) { load (state, false, true, false); }
void embeddedStreaming (benchmark::State& state) { load (state, true, true, false); }
void referencedStreamingCold (benchmark::State& state) { load (state, false, true, true); }
void embeddedStreamingCold (benchmark::State& state) { load (state, true, true, true); }
void referencedMemory (benchmark::State& state) { load (state, false, false, false); }
void embeddedMemory (benchmark::State& state) { load (state, true, false, false); }
void referencedMemoryCold (benchmark::State& state) { load (state, false, false, true); }
void embeddedMemoryCold (benchmark::State& state) { load (state, true, false, true); }
} // namespace

BENCHMARK (referencedStreaming)->Arg (100)->Arg (10)->Unit (benchmark::kMillisecond)->UseManualTime()->MinTime (2.0);
BENCHMARK (embeddedStreaming)->Arg (100)->Arg (10)->Unit (benchmark::kMillisecond)->UseManualTime()->MinTime (2.0);
BENCHMARK (referencedStreamingCold)->Arg (100)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (embeddedStreamingCold)->Arg (100)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (referencedMemory)->Arg (100)->Unit (benchmark::kMillisecond)->UseManualTime()->MinTime (2.0);
BENCHMARK (embeddedMemory)->Arg (100)->Unit (benchmark::kMillisecond)->UseManualTime()->MinTime (2.0);
BENCHMARK (referencedMemoryCold)->Arg (100)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (embeddedMemoryCold)->Arg (100)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
