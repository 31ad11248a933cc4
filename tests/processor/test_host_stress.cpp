// A randomised host: three host threads call whatever a plug-in format may call
// (prepare and release, reset, state get and set with whole and damaged blobs,
// program changes and queries, parameter changes, offline switches) while the
// audio thread renders, the message thread opens and closes the editor and picks
// instruments, and loads run all the while: instruments of many groups, streamed
// ones, one with a missing sample, a broken file. Every round ends by deleting the
// instance in the middle of a load. It runs for QSP_HOST_STRESS_SECONDS (60 when
// unset), and the thread sanitizer run includes it: no crash, no hang, no race.
#include "ProcessorTestSupport.h"
#include "support/HangWatch.h"

#include "gui/CQSPGUI.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

using namespace qsptest;

namespace
{
constexpr int defaultSeconds = 60;
constexpr auto roundLength = std::chrono::milliseconds (2500);
constexpr auto stepLimit = std::chrono::seconds (120);
// The first host thread calls everything; the others never start loads, so that
// they keep calling while the first waits for a load to make room for its own.
constexpr int hostThreads = 3;
constexpr size_t keptStates = 8;
constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };
constexpr int blockSizes[] = { 32, 128, 512 };

std::chrono::seconds stressDuration()
{
    const char* setting = std::getenv ("QSP_HOST_STRESS_SECONDS");
    const int seconds = setting != nullptr ? std::atoi (setting) : 0;
    return std::chrono::seconds (seconds > 0 ? seconds : defaultSeconds);
}

enum class HostCall
{
    prepare,
    release,
    reset,
    getState,
    setState,
    setDamagedState,
    setProgram,
    readPrograms,
    setParameter,
    switchOffline,
    count
};

/** The blobs seen so far, shared by the host threads. */
class StatePool
{
public:
    void keep (juce::MemoryBlock state)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (states.size() < keptStates)
            states.push_back (std::move (state));
        else
            states[next++ % keptStates] = std::move (state);
    }

    juce::MemoryBlock pick (unsigned random)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return states.empty() ? juce::MemoryBlock() : states[random % states.size()];
    }

private:
    std::mutex mutex;
    std::vector<juce::MemoryBlock> states;
    size_t next = 0;
};

/** Calls a plug-in's audio callback as the wrappers do: silence while a load holds it. */
bool renderBlock (CQSP& plugin, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, std::mt19937& random)
{
    midi.clear();
    const auto roll = random() % 8;
    if (roll == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) (random() % 60), (juce::uint8) (1 + random() % 127)), 0);
    else if (roll == 1)
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    else if (roll == 2)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, (int) (random() % 128)), 3);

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

struct HostStress : public ::testing::Test
{
    HostStress()
    {
        // The library: several kinds of instrument, the demo ones among them.
        auto streamed = groupedInstrument ("Streamed", 4);
        streamed.params.diskStreamingSetting = 1;
        streamed.params.polyphonySetting = 8;
        auto missing = smallInstrument (false);
        auto group = qse::newGroup ("missing");
        group.samples.push_back (namedSample ("Nowhere/missing.wav"));
        missing.groups.push_back (std::move (group));
        auto large = groupedInstrument ("Large", 10);
        for (auto& g : large.groups)
            for (int s = 0; s < 40; ++s)
                g.samples.push_back (recordSample ("", 4096));

        writeQse (library.pathOf ("a-grouped.qse"), groupedInstrument ("Grouped", 10));
        writeQse (library.pathOf ("b-streamed.qse"), streamed);
        writeQse (library.pathOf ("c-missing.qse"), missing);
        writeQse (library.pathOf ("d-large.qse"), large);
        library.write ("e-broken.qse", { 'Q', 'S', 'E', ' ', 200, 0, 0, 0, 1, 2, 3 });
        for (const auto& entry : std::filesystem::directory_iterator (QSP_DEMO_LIBRARY))
            if (entry.path().extension() == ".qse")
                std::filesystem::copy_file (entry.path(), library.path() / entry.path().filename());

        settings.store ("Orvane Studio-VST:KELDA-TRACE-V.01.instruments", juce::String::fromUTF8 (library.path().c_str()));
    }

    /** One host thread's call, chosen at random. */
    void callAtRandom (CQSP& plugin, std::mt19937& random, bool startsLoads)
    {
        auto call = (HostCall) (random() % (unsigned) HostCall::count);
        if (! startsLoads && (call == HostCall::setState || call == HostCall::setDamagedState || call == HostCall::setProgram))
            call = HostCall::getState;
        ++calls[(size_t) call];
        switch (call)
        {
            case HostCall::prepare:
                plugin.prepareToPlay (rates[random() % std::size (rates)], blockSizes[random() % std::size (blockSizes)]);
                break;
            case HostCall::release: plugin.releaseResources(); break;
            case HostCall::reset: plugin.reset(); break;
            case HostCall::getState: states.keep (stateOf (plugin)); break;
            case HostCall::setState:
                if (const auto state = states.pick (random()); ! state.isEmpty())
                    plugin.setStateInformation (state.getData(), (int) state.getSize());
                break;
            case HostCall::setDamagedState:
                if (auto state = states.pick (random()); ! state.isEmpty())
                {
                    // Cut short, or with a byte after the path changed.
                    auto* bytes = static_cast<uint8_t*> (state.getData());
                    const auto at = random() % state.getSize();
                    if (random() % 2 == 0)
                        state.setSize (at);
                    else if (std::find (bytes, bytes + at, 0) != bytes + at)
                        bytes[at] = (uint8_t) random();
                    plugin.setStateInformation (state.getData(), (int) state.getSize());
                }
                break;
            case HostCall::setProgram:
                plugin.setCurrentProgram ((int) (random() % (unsigned) (plugin.getNumPrograms() + 1)));
                break;
            case HostCall::readPrograms:
                for (int i = -1; i <= plugin.getNumPrograms(); ++i)
                    (void) plugin.getProgramName (i);
                (void) plugin.getCurrentProgram();
                break;
            case HostCall::setParameter:
            {
                auto& parameters = plugin.getParameters();
                parameters[(int) (random() % (unsigned) parameters.size())]->setValue ((float) (random() % 1001) / 1000.0f);
                break;
            }
            case HostCall::switchOffline: plugin.setNonRealtime (random() % 4 == 0); break;
            case HostCall::count: break;
        }
    }

    /** The message thread's part: the editor comes and goes, instruments are picked. */
    void messageThreadStep (CQSP& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor, std::mt19937& random)
    {
        const auto roll = random() % 100;
        if (roll < 8 && editor == nullptr)
        {
            editor.reset (plugin.createEditorIfNeeded());
            editor->setVisible (true);
            ++editorOpenings;
        }
        else if (roll >= 8 && roll < 12)
        {
            editor.reset();
        }
        else if (roll == 12)
        {
            plugin.loadInstrument ((int) (random() % (unsigned) plugin.getNumPrograms()), {}, {}, false);
        }
        else if (roll > 12 && roll < 20 && editor != nullptr)
        {
            if (auto* gui = dynamic_cast<CQSPGUI*> (editor.get()))
                gui->refreshControls();
        }
        pumpMessagesUntil ([] { return false; }, 2);
    }

    void runRound (std::mt19937& random)
    {
        auto plugin = std::make_unique<CQSP>();
        plugin->dialogs = &dialogs;
        plugin->prepareToPlay (48000.0, 128);
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        std::atomic<bool> stop { false };
        std::vector<std::thread> threads;
        const auto audioSeed = random();
        threads.emplace_back ([&, audioSeed]
        {
            std::mt19937 audioRandom (audioSeed);
            juce::AudioBuffer<float> block (32, 128);
            juce::MidiBuffer midi;
            while (! stop)
            {
                if (! renderBlock (*plugin, block, midi, audioRandom))
                    finite = false;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
        for (int t = 0; t < hostThreads; ++t)
        {
            const auto hostSeed = random();
            threads.emplace_back ([&, hostSeed, t]
            {
                std::mt19937 hostRandom (hostSeed);
                while (! stop)
                {
                    callAtRandom (*plugin, hostRandom, t == 0);
                    std::this_thread::sleep_for (std::chrono::microseconds (hostRandom() % 2000));
                }
            });
        }

        const auto roundEnd = std::chrono::steady_clock::now() + roundLength;
        while (std::chrono::steady_clock::now() < roundEnd)
            messageThreadStep (*plugin, editor, random);

        {
            const HangWatch watch ("stopping the host threads", stepLimit);
            stop = true;
            // Loads and restores may wait for this thread: it keeps answering.
            pumpMessagesUntil ([&] { return false; }, 50);
            for (auto& thread : threads)
                thread.join();
        }
        {
            const HangWatch watch ("ending the loads", stepLimit);
            EXPECT_TRUE (waitForLoads (*plugin));
        }
        plugin->setNonRealtime (false);
        juce::AudioBuffer<float> block (32, 128);
        juce::MidiBuffer midi;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (renderBlock (*plugin, block, midi, random));

        // Hosts close the editor first, then delete the instance: here while it loads.
        editor.reset();
        plugin->setCurrentProgram ((int) (random() % (unsigned) plugin->getNumPrograms()));
        std::this_thread::sleep_for (std::chrono::milliseconds (random() % 20));
        {
            const HangWatch watch ("deleting the plug-in", stepLimit);
            plugin.reset();
        }
        pumpMessagesUntil ([] { return false; }, 5);
    }

    IsolatedSettings settings;
    TempFolder library;
    FakeDialogs dialogs;
    StatePool states;
    std::array<std::atomic<int>, (size_t) HostCall::count> calls {};
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    int editorOpenings = 0;
};
} // namespace

TEST_F (HostStress, RandomHostCallsOnSeveralThreadsDuringLoadsNeitherCrashNorHang)
{
    const auto duration = stressDuration();
    const auto end = std::chrono::steady_clock::now() + duration;
    std::mt19937 random ((unsigned) std::chrono::steady_clock::now().time_since_epoch().count());
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        runRound (random);
        ++rounds;
    }

    std::printf ("%d rounds in %d s: %d blocks, %d editor openings; calls:", rounds, (int) duration.count(),
                 blocks.load(), editorOpenings);
    for (const auto& count : calls)
        std::printf (" %d", count.load());
    std::printf ("\n");
    EXPECT_TRUE (finite);
    EXPECT_GE (rounds, 1);
    EXPECT_GT (blocks.load(), 0);
    for (size_t kind = 0; kind < calls.size(); ++kind)
        EXPECT_GT (calls[kind].load(), 0) << "call kind " << kind;
}
