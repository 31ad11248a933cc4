// The audio thread as a host drives the built VST 2.4 module: MIDI, host automation
// of instrument and group parameters between blocks and the demo instrument
// streaming its samples. Every heap call and lock the module makes on the audio
// thread after warming up is counted and its stack kept; a stack through the
// plug-in's own code counts as ours and must not occur, while the JUCE wrapper's
// own calls are shown with their stacks.
// Once with the editor closed, once open in a window of its own (under Xvfb).
#include "AudioThreadCounter.h"
#include "StackReport.h"
#include "HostedLibrary.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace
{
/** A host's audio thread: preallocated event list and buffers, nothing allocated per block. */
class AudioThreadDriver
{
public:
    explicit AudioThreadDriver (Vst2Host& hostToUse, int blockFrames)
        : host (hostToUse), frames (blockFrames),
          outputs ((size_t) host.get()->numOutputs, std::vector<float> ((size_t) blockFrames)),
          silence ((size_t) blockFrames)
    {
        for (auto& channel : outputs)
            outputPointers.push_back (channel.data());
        inputPointers.assign ((size_t) std::max (1, host.get()->numInputs), silence.data());
        events.numEvents = 0;
    }

    /** One block: automation (as VST 2.4 hosts send it, between blocks on this
        thread), the block's MIDI, then the audio. */
    void block (int index)
    {
        auto* effect = host.get();
        for (const int parameter : automated)
            effect->setParameter (effect, parameter, (float) ((index + parameter) % 11) / 11.0f);

        midi[0] = Vst2Host::midiEvent (3, index % 8 < 4 ? 0x90 : 0x80, (uint8_t) (48 + index % 24), 100);
        midi[1] = Vst2Host::midiEvent (frames / 2, 0xB0, 1, (uint8_t) (index % 128));
        events.numEvents = 2;
        events.events[0] = reinterpret_cast<vst2abi::Event*> (&midi[0]);
        events.events[1] = reinterpret_cast<vst2abi::Event*> (&midi[1]);
        effect->dispatcher (effect, vst2abi::plug::processEvents, 0, 0, &events, 0.0f);
        effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), frames);
    }

    float peak() const
    {
        float largest = 0.0f;
        for (const float value : outputs[0])
            largest = std::max (largest, std::abs (value));
        return largest;
    }

    // Gain, filter cutoff, group 1 gain and tune, group 2 attack.
    static constexpr int automated[] = { 0, 3, 23, 25, 33 };

private:
    Vst2Host& host;
    const int frames;
    std::vector<std::vector<float>> outputs;
    std::vector<float> silence;
    std::vector<float*> outputPointers, inputPointers;
    vst2abi::MidiEvent midi[2] {};
    vst2abi::Events events {};
};


/** Renders through the VST 2.4 module with the editor open in the parent window when
    one is given, and checks the counts. */
void checkVst2AudioThread (unsigned long parentWindow)
{
    qsptest::HostedLibrary library;
    qsprt::copyDemoInstrument (library.folder);
    Vst2Host host (QSP_VST2_PLUGIN_PATH);
    ASSERT_TRUE (host.isLoaded()) << host.error();
    constexpr int frames = 512;
    host.start (48000.0f, frames);
    if (parentWindow != 0)
    {
        ASSERT_NE (host.dispatch (vst2abi::plug::editOpen, 0, 0, reinterpret_cast<void*> (parentWindow)), 0) << "the editor opens";
        vst2abi::Rect* rectangle = nullptr;
        host.dispatch (vst2abi::plug::editGetRect, 0, 0, &rectangle);
        ASSERT_TRUE (rectangle != nullptr && rectangle->right > rectangle->left) << "the editor has a size";
    }

    std::vector<qsprt::CallStack> stacks;
    stacks.reserve (8192);
    int allocations = 0, frees = 0, locks = 0, blocks = 0;
    float loudest = 0.0f;
    std::atomic<bool> finished { false };
    std::thread audio ([&]
    {
        AudioThreadDriver driver (host, frames);
        // The first instrument of the library loads on the plug-in's loading thread
        // (blocks are silent meanwhile); then a warm-up.
        for (int index = 0; index < 4000 && driver.peak() == 0.0f; ++index)
        {
            driver.block (index);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        for (int index = 0; index < 100; ++index)
            driver.block (index);
        for (int index = 0; index < 200; ++index, ++blocks)
        {
            const qsprt::AudioThreadCounter counted (&stacks);
            driver.block (index);
            allocations += counted.allocations;
            frees += counted.frees;
            locks += counted.locks;
            loudest = std::max (loudest, driver.peak());
        }
        finished = true;
    });
    // Hosts keep the editor idling on their own thread while audio runs.
    while (parentWindow != 0 && ! finished)
    {
        host.dispatch (vst2abi::plug::editIdle);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    audio.join();
    if (parentWindow != 0)
        host.dispatch (vst2abi::plug::editClose);
    ASSERT_GT (loudest, 0.0f) << "the demo instrument played";

    const qsprt::StackReport report (stacks, std::filesystem::path (QSP_VST2_PLUGIN_PATH).filename().string());
    std::cout << report.text << (parentWindow != 0 ? "editor open, " : "editor closed, ") << blocks << " blocks: "
              << allocations << " heap calls, " << frees << " frees, " << locks << " locks; of the " << stacks.size()
              << " stacks kept, " << report.ours << " through our code, " << report.wrapper
              << " the wrapper's, " << report.host << " the host's\n";
    EXPECT_LT (stacks.size(), stacks.capacity()) << "every counted call kept its stack";
    EXPECT_EQ (report.ours, 0);
    EXPECT_GT (report.wrapper, 0) << "the wrapper's own calls show that the module's calls are counted at all";
}
} // namespace

TEST (PluginBinaries, Vst2AudioThreadMakesNoHeapCallOrLockOfOurCode)
{
    checkVst2AudioThread (0);
}

/** Needs a display: the test list runs it under Xvfb. */
TEST (PluginBinaries, Vst2AudioThreadWithTheEditorOpenMakesNoHeapCallOrLockOfOurCode)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no display";
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 700, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
    checkVst2AudioThread (window);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}
