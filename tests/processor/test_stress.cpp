// Stress through the real processor, each run bounded in count and in time: every
// host parameter automated from three threads while audio renders and other
// threads load instruments and restore states; the plug-in deleted in the middle
// of a load and of a missing-sample question; an instrument of 10,000 WAV files,
// more than may be open at once; the library loaded a hundred times over, giving
// its memory back. The thread sanitizer run includes these tests.
#include "ProcessorTestSupport.h"
#include "engine/MInstrumentTestAccess.h"
#include "support/HangWatch.h"

#include "sound/MWaveFile.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>

using namespace qsptest;

namespace
{
constexpr int hostParameterCount = 93;

/** Calls a plug-in's audio callback as the wrappers do: silence while a load holds it. */
struct AudioThread
{
    explicit AudioThread (CQSP& processor) : plugin (processor) {}

    /** One block with a note now and then; false when a sample is not finite. */
    bool renderBlock (int index)
    {
        midi.clear();
        if (index % 6 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (index * 7) % 60, (juce::uint8) (20 + index % 100)), index % 64);
        if (index % 6 == 4)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        const juce::ScopedLock lock (plugin.getCallbackLock());
        if (plugin.isSuspended())
        {
            block.clear();
            return true;
        }
        plugin.processBlock (block, midi);
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                if (! std::isfinite (block.getSample (c, i)))
                    return false;
        return true;
    }

    CQSP& plugin;
    juce::AudioBuffer<float> block { 32, 128 };
    juce::MidiBuffer midi;
};

juce::String pathText (const std::string& path)
{
    return juce::String::fromUTF8 (path.c_str());
}

/** Lowers the limit of open files for the test, and puts it back after. */
class OpenFileLimit
{
public:
    explicit OpenFileLimit (rlim_t soft)
    {
        getrlimit (RLIMIT_NOFILE, &previous);
        rlimit lowered = previous;
        lowered.rlim_cur = std::min (soft, previous.rlim_max);
        setrlimit (RLIMIT_NOFILE, &lowered);
    }
    ~OpenFileLimit() { setrlimit (RLIMIT_NOFILE, &previous); }

    static rlim_t current()
    {
        rlimit limit {};
        getrlimit (RLIMIT_NOFILE, &limit);
        return limit.rlim_cur;
    }

private:
    rlimit previous {};
};

struct Stress : public ::testing::Test
{
    std::unique_ptr<CQSP> makePlugin()
    {
        auto plugin = std::make_unique<CQSP>();
        plugin->dialogs = &dialogs;
        plugin->prepareToPlay (48000.0, 128);
        return plugin;
    }

    juce::String write (const std::string& relativePath, const qse::InstrumentEntry& instrument)
    {
        return pathText (writeQse (folder.pathOf (relativePath), instrument));
    }

    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
};
} // namespace

TEST_F (Stress, EveryParameterFromThreeThreadsWhileAudioRunsInstrumentsLoadAndStatesRestore)
{
    // Ten groups, so that every group parameter meets a group; one instrument streams.
    auto streamed = groupedInstrument ("Streamed", 10);
    streamed.params.diskStreamingSetting = 1;
    streamed.params.polyphonySetting = 8;
    const auto first = write ("first.qse", groupedInstrument ("First", 10));
    const auto second = write ("second.qse", streamed);

    auto plugin = makePlugin();
    ASSERT_EQ (plugin->getParameters().size(), hostParameterCount);
    std::vector<juce::MemoryBlock> states;
    for (const auto& path : { second, first })
    {
        plugin->loadInstrument (-1, path, {}, false);
        ASSERT_TRUE (waitForLoads (*plugin));
        plugin->getParameters()[0]->setValue (0.3f);
        states.push_back (stateOf (*plugin));
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    const auto running = [&] { return std::chrono::steady_clock::now() < deadline; };
    std::atomic<int> workersLeft { 5 };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        AudioThread callback (*plugin);
        for (int i = 0; (workersLeft > 0 || i < 50) && running(); ++i, ++blocks)
            if (! callback.renderBlock (i))
                finite = false;
    });

    std::vector<std::thread> workers;
    for (unsigned seed = 1; seed <= 3; ++seed)
        workers.emplace_back ([&, seed]
        {
            std::mt19937 random (seed);
            auto& parameters = plugin->getParameters();
            for (int i = 0; i < 20000 && running(); ++i)
            {
                // Every parameter in turn, each thread from its own place, to random values.
                auto* parameter = parameters[(int) (((unsigned) i + 31 * seed) % (unsigned) parameters.size())];
                parameter->setValue ((float) (random() % 1001) / 1000.0f);
            }
            --workersLeft;
        });
    workers.emplace_back ([&]
    {
        for (int i = 0; i < 8 && running(); ++i)
        {
            plugin->loadInstrument (-1, i % 2 == 0 ? first : second, {}, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
        --workersLeft;
    });
    workers.emplace_back ([&]
    {
        for (int i = 0; i < 24 && running(); ++i)
        {
            const auto& state = states[(size_t) i % states.size()];
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_GE (stateOf (*plugin).getSize(), 601u);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        --workersLeft;
    });

    // This is the message thread: load and restore results arrive here.
    pumpMessagesUntil ([&] { return workersLeft == 0; }, 30000);
    for (auto& worker : workers)
        worker.join();
    audio.join();
    ASSERT_TRUE (waitForLoads (*plugin));

    EXPECT_TRUE (finite);
    EXPECT_GT (blocks.load(), 50);
    AudioThread after (*plugin);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (after.renderBlock (i));
}

struct DeletionCase
{
    const char* name;
    bool askForASample;
    int waitBeforeDeletingMs;
};

void PrintTo (const DeletionCase& c, std::ostream* out)
{
    *out << c.name;
}

class StressDeletion : public Stress, public ::testing::WithParamInterface<DeletionCase>
{
};

TEST_P (StressDeletion, DeletingThePluginReturnsWhateverItsLoadIsDoing)
{
    const auto& c = GetParam();
    auto large = smallInstrument (! c.askForASample);
    large.params.diskStreamingSetting = 1;
    auto group = qse::newGroup ("many");
    if (c.askForASample)
        group.samples.push_back (namedSample ("Nowhere/missing.wav"));
    for (int i = 0; i < 2000; ++i)
        group.samples.push_back (c.askForASample ? namedSample ("Nowhere/also-missing.wav") : recordSample ("", 2048));
    large.groups.push_back (std::move (group));
    const auto file = write ("large.qse", large);

    dialogs.holdFolderQuestions = true;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        auto plugin = makePlugin();
        plugin->loadInstrument (-1, file, {}, false);
        if (c.askForASample)
            ASSERT_TRUE (pumpMessagesUntil ([&] { return ! dialogs.pendingFolderReplies.empty(); }));
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (c.waitBeforeDeletingMs * attempt));

        {
            const HangWatch watch ("deleting the plug-in", std::chrono::seconds (30));
            plugin.reset();
        }
        // Answers that come after the deletion go nowhere.
        for (auto& reply : dialogs.pendingFolderReplies)
            reply (juce::File (pathText (folder.pathOf ("."))));
        dialogs.pendingFolderReplies.clear();
        pumpMessagesUntil ([] { return false; }, 20);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, StressDeletion,
                          ::testing::Values (DeletionCase { "WhileItReadsSamples", false, 15 },
                                             DeletionCase { "WhileItAsksForAMissingSample", true, 0 }),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST_F (Stress, TenThousandWavSamplesLoadAndPlayWithFewerFilesOpenThanTheLimitAllows)
{
    constexpr int groups = 100, samplesPerGroup = 100, frames = 1500;
    const OpenFileLimit limit (1024);
    ASSERT_LE (OpenFileLimit::current(), 1024u);

    // Small 8-bit files, each a different constant level; a group per key range,
    // its samples on round robin.
    auto instrument = smallInstrument (false);
    instrument.params.diskStreamingSetting = 1;
    instrument.params.streamBufferFramesSetting = 1024; // the smallest stream buffer
    instrument.params.polyphonySetting = 16;
    for (int g = 0; g < groups; ++g)
    {
        auto group = qse::newGroup ("G" + std::to_string (g));
        std::filesystem::create_directories (folder.path() / "wav" / std::to_string (g));
        group.params.selection = 1;
        group.params.active = 1;
        for (int s = 0; s < samplesPerGroup; ++s)
        {
            const int index = g * samplesPerGroup + s;
            const auto name = "wav/" + std::to_string (g) + "/" + std::to_string (s) + ".wav";
            folder.write (name, makeWav (WavSpec (8, 1, std::vector<float> (frames, 0.1f + 0.8f * (float) (index % 7) / 7.0f))));
            auto sample = namedSample (name, frames);
            sample.params.lowKey = sample.params.highKey = g;
            group.samples.push_back (sample);
        }
        instrument.groups.push_back (std::move (group));
    }
    const auto file = write ("many.qse", instrument);

    auto plugin = makePlugin();
    plugin->loadInstrument (-1, file, {}, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return plugin->loaderPool.getNumJobs() == 0; }, 600000));
    ASSERT_TRUE (plugin->lastLoadSucceeded);
    ASSERT_EQ (plugin->instrument.groupCount(), groups);
    int loaded = 0;
    for (const auto& group : testAccess (plugin->instrument).groups())
        loaded += group->sampleCount();
    EXPECT_EQ (loaded, groups * samplesPerGroup);
    EXPECT_LT (openWaveFileCount.load(), 1024);

    // Every key a few times round its robin: notes sound, nothing runs out of files.
    juce::AudioBuffer<float> block (2, 256);
    float peak = 0.0f;
    for (int round = 0; round < 3; ++round)
        for (int key = 0; key < groups; key += 3)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 110), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, key), 200);
            plugin->processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (block.getSample (c, i)));
                    peak = std::max (peak, std::abs (block.getSample (c, i)));
                }
            EXPECT_LT (openWaveFileCount.load(), 1024);
        }
    EXPECT_GT (peak, 0.01f);
}

TEST_F (Stress, EveryLibraryInstrumentLoadedAHundredTimesGivesItsMemoryBack)
{
    std::vector<juce::String> library;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (QSP_DEMO_LIBRARY), false, "*.qse"))
        library.push_back (entry.getFile().getFullPathName());
    ASSERT_GE (library.size(), 2u);

    // A load of the instrument already asked for does nothing, so the library is
    // loaded round after round: each instrument a hundred times.
    auto plugin = makePlugin();
    const auto loadAll = [&]
    {
        for (const auto& path : library)
        {
            plugin->loadInstrument (-1, path, {}, false);
            ASSERT_TRUE (waitForLoads (*plugin));
            ASSERT_TRUE (plugin->lastLoadSucceeded) << path;
        }
    };
    loadAll(); // the first round fills the caches that stay
    const auto before = mallinfo2().uordblks;
    for (int round = 1; round < 100; ++round)
        loadAll();
    const auto after = mallinfo2().uordblks;

    // The sanitizers keep their own heap (and find leaks at the end of the run);
    // with the system's, what is in use now is what was in use after the first round.
    if (before > 0)
    {
        EXPECT_LT ((double) after - (double) before, 1024.0 * 1024.0) << before << " -> " << after << " bytes in use";
    }
}
