// The audio callback at every block size and sample rate a host may choose, with
// the demo instrument (streamed samples) and every effect on: the same phrase
// rendered in blocks of 1, 7, 64 and 4096 frames comes out equally long and alike,
// the callback runs with denormals flushed and produces none, and after warming up
// it neither allocates nor frees, whatever the notes, controllers and automation;
// on an audio thread of its own, with the editor open and mirroring the MIDI, it
// takes no lock either.
#include "AudioThreadCounter.h"
#include "ProcessorTestSupport.h"
#include "gui/CQSPGUI.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <atomic>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

using namespace qsptest;

namespace
{
constexpr int blockSizes[] = { 1, 7, 64, 4096 };

/** Reports a fixed tempo, and records whether the callback that asks for it runs
    with denormals flushed to zero (FTZ) and read as zero (DAZ). */
class ProbingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        const unsigned mode = _mm_getcsr();
        flushed = flushed && (mode & 0x8000u) != 0 && (mode & 0x0040u) != 0;
        ++calls;
        PositionInfo info;
        info.setBpm (100.0);
        return info;
    }

    mutable bool flushed = true;
    mutable int calls = 0;
};

juce::AudioProcessorParameter* parameterNamed (CQSP& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

/** The demo instrument with every effect of the rack switched on. */
std::unique_ptr<CQSP> pluginWithEverythingOn (double rate, int blockSize, juce::AudioPlayHead& head)
{
    auto plugin = std::make_unique<CQSP>();
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (rate, blockSize);
    plugin->loadInstrument (-1, juce::String::fromUTF8 (QSP_DEMO_INSTRUMENT), {}, false);
    EXPECT_TRUE (waitForLoads (*plugin));
    EXPECT_TRUE (plugin->lastLoadSucceeded);
    for (const auto* name : { "Distortion Enable", "Delay Enable", "Chorus Enable", "Reverb Enable" })
    {
        auto* parameter = parameterNamed (*plugin, name);
        EXPECT_NE (parameter, nullptr) << name;
        if (parameter != nullptr)
            parameter->setValue (1.0f);
    }
    plugin->instrument.params.convolutionOn = 1;
    plugin->instrument.updateParameters();
    return plugin;
}

/** The phrase, at fixed frames whatever the block size: notes across the keyboard,
    the sustain pedal, the modulation wheel and the pitch bend. */
struct PhraseEvent
{
    double second;
    juce::MidiMessage message;
};

std::vector<PhraseEvent> phrase()
{
    return { { 0.00, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
             { 0.02, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 60) },
             { 0.05, juce::MidiMessage::controllerEvent (1, 1, 90) },
             { 0.08, juce::MidiMessage::pitchWheel (1, 12000) },
             { 0.10, juce::MidiMessage::controllerEvent (1, 64, 127) },
             { 0.12, juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127) },
             { 0.15, juce::MidiMessage::noteOff (1, 48) },
             { 0.20, juce::MidiMessage::controllerEvent (1, 64, 0) },
             { 0.22, juce::MidiMessage::noteOff (1, 64) },
             { 0.25, juce::MidiMessage::noteOff (1, 84) } };
}

/** Renders the phrase and its tail in blocks; around (block index, callback) makes
    each call of the audio callback. */
template <typename Around>
std::vector<float> renderPhrase (CQSP& plugin, double rate, int blockSize, double seconds, Around around)
{
    const auto total = (int) (rate * seconds);
    const auto events = phrase();
    std::vector<float> left;
    left.reserve ((size_t) total);
    juce::AudioBuffer<float> block (plugin.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int start = 0, index = 0; start < total; start += blockSize, ++index)
    {
        const int frames = std::min (blockSize, total - start);
        block.setSize (block.getNumChannels(), frames, false, false, true);
        midi.clear();
        for (const auto& event : events)
            if (const auto at = (int) (event.second * rate); at >= start && at < start + frames)
                midi.addEvent (event.message, at - start);
        around (index, [&] { plugin.processBlock (block, midi); });
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + frames);
    }
    return left;
}

/** What the counter sees, so that a count of zero below means something. */
TEST (AudioThreadCounter, CountsTheLocksOfItsOwnThread)
{
    std::mutex counted;
    std::vector<qsprt::CallStack> stacks;
    stacks.reserve (4);
    {
        const qsprt::AudioThreadCounter counter (&stacks);
        counted.lock();
        counted.unlock();
        EXPECT_TRUE (counted.try_lock());
        counted.unlock();
        EXPECT_EQ (counter.locks, 2);
    }
    counted.lock(); // no counter any more
    counted.unlock();
    ASSERT_EQ (stacks.size(), 2u);
    EXPECT_NE (qsprt::toText (stacks[0]).find ("CountsTheLocksOfItsOwnThread"), std::string::npos) << qsprt::toText (stacks[0]);
}

TEST (AudioThreadCounter, CountsTheHeapCallsOfItsOwnThreadOnly)
{
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&]
    {
        while (! go)
            std::this_thread::yield();
        delete new int (1);
        done = true;
    });
    {
        const qsprt::AudioThreadCounter counted;
        auto* number = new int (7);
        void* block = std::malloc (100);
        block = std::realloc (block, 200);
        go = true;
        while (! done)
            std::this_thread::yield();
        delete number;
        std::free (block);
        EXPECT_EQ (counted.allocations, 3);
        EXPECT_EQ (counted.frees, 2);
    }
    other.join();
}

class AudioThreadAtRate : public ::testing::TestWithParam<double>
{
protected:
    IsolatedSettings settings;
};
} // namespace

TEST_P (AudioThreadAtRate, EveryBlockSizeRendersTheSamePhraseWithDenormalsFlushed)
{
    const double rate = GetParam();
    std::vector<std::vector<float>> renders;
    for (const int blockSize : blockSizes)
    {
        SCOPED_TRACE (blockSize);
        ProbingPlayHead head;
        auto plugin = pluginWithEverythingOn (rate, blockSize, head);
        plugin->setNonRealtime (true); // streamed voices wait for their refills: renders repeat
        renders.push_back (renderPhrase (*plugin, rate, blockSize, 0.6, [] (int, auto&& callback) { callback(); }));

        EXPECT_GT (head.calls, 0);
        EXPECT_TRUE (head.flushed);
        int subnormal = 0;
        for (const float value : renders.back())
        {
            ASSERT_TRUE (std::isfinite (value));
            subnormal += std::fpclassify (value) == FP_SUBNORMAL ? 1 : 0;
        }
        EXPECT_EQ (subnormal, 0);
    }

    const auto& reference = renders.front();
    double peak = 0.0;
    for (const float value : reference)
        peak = std::max (peak, (double) std::abs (value));
    EXPECT_GT (peak, 0.01);
    for (size_t r = 1; r < renders.size(); ++r)
    {
        ASSERT_EQ (renders[r].size(), reference.size()) << "blocks of " << blockSizes[r];
        double largestDifference = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
            largestDifference = std::max (largestDifference, (double) std::abs (renders[r][i] - reference[i]));
        EXPECT_LT (largestDifference, 1.0e-3 * peak) << "blocks of " << blockSizes[r];
    }
}

TEST_P (AudioThreadAtRate, TheCallbackNeitherAllocatesNorFreesAfterWarmingUp)
{
    const double rate = GetParam();
    for (const int blockSize : blockSizes)
    {
        SCOPED_TRACE (blockSize);
        ProbingPlayHead head;
        auto plugin = pluginWithEverythingOn (rate, blockSize, head);
        auto* gain = parameterNamed (*plugin, "Gain");
        auto* cutoff = parameterNamed (*plugin, "Filter Cutoff Frequency");
        auto* groupTune = parameterNamed (*plugin, "Group 1 Tune");
        ASSERT_TRUE (gain != nullptr && cutoff != nullptr && groupTune != nullptr);

        // A first pass warms up what is made on first use; the second is counted,
        // with host automation arriving on the audio thread, as VST 2.4 hosts send it.
        renderPhrase (*plugin, rate, blockSize, 0.3, [] (int, auto&& callback) { callback(); });
        int allocations = 0, frees = 0;
        renderPhrase (*plugin, rate, blockSize, 0.3, [&] (int index, auto&& callback)
        {
            const qsprt::AudioThreadCounter counted;
            if (index % 5 == 0)
            {
                gain->setValue ((float) (index % 10) / 10.0f);
                cutoff->setValue ((float) (index % 7) / 7.0f);
                groupTune->setValue ((float) (index % 3) / 3.0f);
            }
            callback();
            allocations += counted.allocations;
            frees += counted.frees;
        });
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, AudioThreadAtRate, ::testing::Values (22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const auto& rate) { return std::to_string ((int) rate.param) + "Hz"; });

namespace
{
/** Counts the notes the editor's keys are shown, on the message thread. */
struct KeyWatcher : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { ++notesShown; }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    std::atomic<int> notesShown { 0 };
};

struct CallTotals
{
    int allocations = 0, frees = 0, locks = 0;
    std::vector<qsprt::CallStack> stacks;
};
} // namespace

TEST (AudioThread, WithTheEditorOpenAndAutomationOnTheAudioThreadNeitherAllocatesNorLocks)
{
    const IsolatedSettings settings;
    constexpr double rate = 48000.0;
    for (const int blockSize : { 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        ProbingPlayHead head;
        auto plugin = pluginWithEverythingOn (rate, blockSize, head);
        ASSERT_NE (plugin->instrument.params.diskStreaming, 0) << "the demo instrument streams";
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        KeyWatcher keys;
        auto& keyboard = dynamic_cast<CQSPGUI&> (*editor).keyboardState();
        keyboard.addListener (&keys);

        juce::AudioProcessorParameter* automated[] = { parameterNamed (*plugin, "Gain"),
                                                       parameterNamed (*plugin, "Filter Cutoff Frequency"),
                                                       parameterNamed (*plugin, "Group 1 Tune"),
                                                       parameterNamed (*plugin, "Group 1 Attack"),
                                                       parameterNamed (*plugin, "Group 2 Gain") };
        for (auto* parameter : automated)
            ASSERT_NE (parameter, nullptr);

        CallTotals totals;
        totals.stacks.reserve (8);
        std::atomic<bool> done { false };
        std::thread audio ([&]
        {
            renderPhrase (*plugin, rate, blockSize, 0.3, [] (int, auto&& callback) { callback(); });
            renderPhrase (*plugin, rate, blockSize, 0.3, [&] (int index, auto&& callback)
            {
                const qsprt::AudioThreadCounter counted (&totals.stacks);
                for (size_t p = 0; p < std::size (automated); ++p)
                    automated[p]->setValue ((float) ((index + (int) p) % 9) / 9.0f);
                callback();
                totals.allocations += counted.allocations;
                totals.frees += counted.frees;
                totals.locks += counted.locks;
            });
            done = true;
        });
        const bool finished = pumpMessagesUntil ([&] { return done.load(); }, 120000);
        audio.join();
        ASSERT_TRUE (finished);
        pumpMessagesUntil ([&] { return keys.notesShown >= 6; }, 2000);

        std::string stacks;
        for (const auto& stack : totals.stacks)
            stacks += qsprt::toText (stack);
        EXPECT_EQ (totals.allocations, 0) << stacks;
        EXPECT_EQ (totals.frees, 0) << stacks;
        EXPECT_EQ (totals.locks, 0) << stacks;
        EXPECT_EQ (keys.notesShown, 6) << "both passes' three notes reach the editor's keys";
        keyboard.removeListener (&keys);
    }
}
