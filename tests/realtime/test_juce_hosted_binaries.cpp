// The audio thread as JUCE's own hosting classes drive the built VST3 and LV2
// binaries: MIDI, automation of instrument and group parameters from the audio
// thread, the demo instrument streaming. Heap calls and locks after warming up
// are counted with their stacks: none through our code; the plug-in wrapper's and
// the host's own are shown apart.
#include "AudioThreadCounter.h"
#include "HostedLibrary.h"
#include "juce_host/HostedPlugin.h"
#include "StackReport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

namespace juce
{
// Declared by hand because the test pumps JUCE's message queue itself; the signature must match
// the definition it links to.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String location;
    // Must equal the name that describe prints in brackets, or the wrapper's stacks are counted as
    // the host's.
    std::string module; // the shared object's file name
};

std::unique_ptr<juce::AudioPluginInstance> instantiate (const FormatCase& format, juce::String& error)
{
    const auto pluginFormat = format.makeFormat();
    return qsptest::instantiateHosted (*pluginFormat, format.location, 48000.0, 512, error);
}

class JuceHostedAudioThread : public ::testing::TestWithParam<FormatCase>
{
};
} // namespace

// A second thread plays the audio thread: it waits for sound, warms up, then counts 200 blocks,
// while this thread keeps dispatching messages. Names are looked up only after the join.
TEST_P (JuceHostedAudioThread, MakesNoHeapCallOrLockOfOurCode)
{
    const auto& format = GetParam();
    qsptest::HostedLibrary library;
    qsprt::copyDemoInstrument (library.folder);
    juce::String error;
    auto plugin = instantiate (format, error);
    ASSERT_NE (plugin, nullptr) << error;
    constexpr int frames = 512;
    plugin->prepareToPlay (48000.0, frames);

    juce::AudioProcessorParameter* automated[] = { qsptest::hostedParameterNamed (*plugin, "Gain"),
                                                   qsptest::hostedParameterNamed (*plugin, "Filter Cutoff Frequency"),
                                                   qsptest::hostedParameterNamed (*plugin, "Group 1 Gain"),
                                                   qsptest::hostedParameterNamed (*plugin, "Group 1 Tune"),
                                                   qsptest::hostedParameterNamed (*plugin, "Group 2 Attack") };
    for (auto* parameter : automated)
        ASSERT_NE (parameter, nullptr);

    std::vector<qsprt::CallStack> stacks;
    stacks.reserve (16384);
    int allocations = 0, frees = 0, locks = 0;
    float loudest = 0.0f;
    // The totals above are plain because this thread reads them only after the join; the flag is
    // polled while the audio thread runs, so it is atomic.
    std::atomic<bool> finished { false };
    std::thread audio ([&]
    {
        // Buffers are made once, outside the counted blocks, so their own allocations stay out of
        // the tally.
        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), frames);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        // One callback as the host makes it, used alike for waiting, warm-up and counting, so the
        // warm-up runs the path that is counted. Returns the first channel's peak; anything but 0
        // ends the wait for the instrument.
        const auto block = [&] (int index)
        {
            // Each parameter steps through elevenths, offset by its place: index 12 and p 3 give
            // 15 % 11 = 4, so 4/11, about 0.36. The value stays below 1.
            for (size_t p = 0; p < std::size (automated); ++p)
                automated[p]->setValue ((float) ((index + (int) p) % 11) / 11.0f);
            midi.clear();
            const auto note = (juce::uint8) (48 + index % 24);
            midi.addEvent (index % 8 < 4 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                         : juce::MidiMessage::noteOff (1, note), 3);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, index % 128), frames / 2);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            return buffer.getMagnitude (0, 0, frames);
        };
        // The library's instrument loads on the plug-in's loading thread; then a warm-up.
        for (int index = 0; index < 4000 && block (index) == 0.0f; ++index)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        for (int index = 0; index < 100; ++index)
            block (index);
        for (int index = 0; index < 200; ++index)
        {
            // A new counter per block starts from zero, so its tallies are added up; stacks from
            // the 200 blocks gather in one vector.
            const qsprt::AudioThreadCounter counted (&stacks);
            const float level = block (index);
            allocations += counted.allocations;
            frees += counted.frees;
            locks += counted.locks;
            loudest = std::max (loudest, level);
        }
        finished = true;
    });
    // The message thread keeps running, as in a host.
    while (! finished)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    audio.join();
    plugin->releaseResources();
    ASSERT_GT (loudest, 0.0f) << "the demo instrument played";

    // Built on this thread, which holds no counter, so the lookups' heap calls are not counted.
    const qsprt::StackReport report (stacks, format.module);
    std::cout << report.text << format.name << ", 200 blocks: " << allocations << " heap calls, " << frees << " frees, "
              << locks << " locks; of the " << stacks.size() << " stacks kept, " << report.ours << " through our code, "
              << report.wrapper << " the wrapper's, " << report.host << " the host's\n";
    // Strictly less: a full vector could mean that later stacks were dropped, and then zero of
    // ours would prove nothing.
    EXPECT_LT (stacks.size(), stacks.capacity()) << "every counted call kept its stack";
    EXPECT_EQ (report.ours, 0);
    EXPECT_GT (report.wrapper, 0) << "the wrapper's own calls show that the module's calls are counted at all";
}

// The last argument names each case, which gives test names ending in VST3 and LV2.
INSTANTIATE_TEST_SUITE_P (Formats, JuceHostedAudioThread,
    ::testing::Values (
        FormatCase { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, QSP_VST3_BUNDLE, "KELDA-TRACE-V.01.so" },
        FormatCase { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, QSP_LV2_FOLDER, "libKELDA-TRACE-V.01.so" }),
    [] (const auto& info) { return std::string (info.param.name); });
