// Streaming under load, in real time: N streaming voices at pitch ratios up to 4
// across many distinct WAV files, rendered block by block at the pace of a
// 44.1 kHz audio device. Prints refill-deadline misses, how busy the streaming
// thread was, and the longest time a voice waited for its fills (polled about
// every millisecond, so up to a millisecond more than the truth), and the longest
// from the start of the voices to a voice's first fill. With cold=1 the
// files are dropped from the page cache before the voices start, so the first
// fills come from the disk.
//
//   stream-stress [voices=256] [files=300] [seconds=10] [bufferFrames=44100] [cold=0]
#include "engine/MDSVoice.h"
#include "engine/MEngineThreads.h"
#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"
#include "engine/MSample.h"
#include "support/QspTestSignals.h"
#include "support/WavFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    const int voiceCount = argc > 1 ? std::atoi (argv[1]) : 256;
    const int fileCount = argc > 2 ? std::atoi (argv[2]) : 300;
    const double seconds = argc > 3 ? std::atof (argv[3]) : 10.0;
    const int bufferFrames = argc > 4 ? std::atoi (argv[4]) : 44100;
    const bool cold = argc > 5 && std::atoi (argv[5]) != 0;

    const auto folder = std::filesystem::temp_directory_path() / ("qsp-stream-stress-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);

    MInstrument instrument;
    auto& p = instrument.parameters();
    p.diskStreaming = p.diskStreamingSetting = 1;
    p.sixteenBit = p.sixteenBitSetting = 1;
    p.streamBufferFrames = p.streamBufferFramesSetting = bufferFrames;
    p.polyphony = p.polyphonySetting = voiceCount;
    instrument.setSampleRate (44100.0f);
    instrument.allocateVoices();
    instrument.clear();
    auto* group = instrument.addGroup ("Stress");
    instrument.activateGroup (group);

    // Six seconds of stereo 16-bit audio per file, looped over the last five.
    for (int f = 0; f < fileCount; ++f)
    {
        const auto path = (folder / ("s" + std::to_string (f) + ".wav")).string();
        const auto bytes = qsptest::makeWav (qsptest::WavSpec (16, 2, qsptest::noise (2 * 6 * 44100, (uint32_t) f + 1, 0.1f)));
        std::ofstream (path, std::ios::binary).write ((const char*) bytes.data(), (std::streamsize) bytes.size());
        auto* sample = new MSample (instrument);
        if (! sample->open (path, nullptr, 0))
        {
            std::fprintf (stderr, "stream-stress: cannot open %s\n", path.c_str());
            return 1;
        }
        sample->params.loopMode = storedNumber (MLoopMode::loop);
        sample->params.loopStart = 44100;
        sample->params.loopEnd = 6 * 44100 - 1;
        sample->params.attackMs = 0;
        sample->params.releaseMs = 100;
        sample->params.rootKey = 60;
        sample->params.lowKey = 60; // the keys the voices play, so the preload covers them
        sample->params.highKey = 84;
        sample->finalize();
        group->addSample (sample);
    }

    if (cold)
        for (const auto& entry : std::filesystem::directory_iterator (folder))
            if (const int fd = ::open (entry.path().c_str(), O_RDONLY); fd >= 0)
            {
                ::fdatasync (fd);
                ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close (fd);
            }

    // Pitch ratios from 1 up to 4 (two octaves).
    using Clock = std::chrono::steady_clock;
    const auto voicesStarted = Clock::now();
    for (int v = 0; v < voiceCount; ++v)
    {
        auto* voice = testAccess (instrument).voiceTable()[(size_t) v];
        voice->setStartTime (testAccess (instrument).nowMs());
        voice->start (group->sampleAt (v % fileCount), 60 + (v * 24) / std::max (1, voiceCount - 1), 127, 0);
    }

    constexpr int blockSize = 512;
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    const int blocks = (int) (seconds * 44100.0 / blockSize);
    const auto blockTime = std::chrono::duration<double> (blockSize / 44100.0);
    const auto busyBefore = MEngineThreads::streamingBusyNanoseconds();
    const auto started = std::chrono::steady_clock::now();
    double renderSeconds = 0.0;

    // Per voice: since when its fills have been outstanding (zero: none are).
    std::vector<Clock::time_point> waitingSince ((size_t) voiceCount, started);
    std::vector<bool> firstFillSeen ((size_t) voiceCount, false);
    double worstWaitMs = 0.0, worstFirstFillMs = 0.0;
    const auto pollFills = [&]
    {
        const auto now = Clock::now();
        for (int v = 0; v < voiceCount; ++v)
        {
            auto& since = waitingSince[(size_t) v];
            const auto* voice = static_cast<MDSVoice*> (testAccess (instrument).voiceTable()[(size_t) v]);
            if (! firstFillSeen[(size_t) v] && voice->fillsReady() > 0)
            {
                firstFillSeen[(size_t) v] = true;
                worstFirstFillMs = std::max (worstFirstFillMs, std::chrono::duration<double, std::milli> (now - voicesStarted).count());
            }
            const bool outstanding = voice->refillsOutstanding();
            if (outstanding && since == Clock::time_point {})
                since = now;
            else if (! outstanding && since != Clock::time_point {})
            {
                worstWaitMs = std::max (worstWaitMs, std::chrono::duration<double, std::milli> (now - since).count());
                since = {};
            }
        }
    };

    for (int b = 0; b < blocks; ++b)
    {
        const auto blockStart = Clock::now();
        instrument.render (channels, 2, blockSize);
        renderSeconds += std::chrono::duration<double> (Clock::now() - blockStart).count();
        const auto blockEnd = started + std::chrono::duration_cast<Clock::duration> (blockTime * (b + 1));
        do
        {
            pollFills();
            std::this_thread::sleep_until (std::min (blockEnd, Clock::now() + std::chrono::milliseconds (1)));
        } while (Clock::now() < blockEnd);
    }

    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const double busy = (double) (MEngineThreads::streamingBusyNanoseconds() - busyBefore) * 1.0e-9;
    uint64_t misses = 0;
    int stillPlaying = 0;
    for (auto& voice : testAccess (instrument).voices())
    {
        misses += static_cast<MDSVoice*> (voice.get())->deadlineMisses.load();
        stillPlaying += voice->isActive() ? 1 : 0;
    }

    std::printf ("voices %d (still playing %d), files %d, buffer %d frames, %.1f s of audio in real time\n",
                 voiceCount, stillPlaying, fileCount, bufferFrames, elapsed);
    std::printf ("files %s\n", cold ? "dropped from the page cache before the start" : "in the page cache");
    std::printf ("refill-deadline misses: %llu\n", (unsigned long long) misses);
    std::printf ("longest wait for fills: %.1f ms\n", worstWaitMs);
    std::printf ("longest wait for a first fill: %.1f ms\n", worstFirstFillMs);
    std::printf ("streaming thread busy: %.1f %% of the time\n", 100.0 * busy / elapsed);
    std::printf ("audio thread render load: %.1f %% of real time\n", 100.0 * renderSeconds / elapsed);

    instrument.clear();
    std::filesystem::remove_all (folder);
    return misses == 0 ? 0 : 2;
}
