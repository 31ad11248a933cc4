// Host parameters, state calls and loads arriving on their own threads while the
// audio thread renders: nothing may tear or race (run under the thread sanitizer),
// and the last restore is what the engine ends with.
#include "ProcessorTestSupport.h"
#include "engine/MInstrumentTestAccess.h"
#include "gui/CQSPGUI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace qsptest;

TEST (ProcessorConcurrency, ParametersStatesAndLoadsWhileAudioRuns)
{
    IsolatedSettings settings;
    TempFolder folder;
    const auto first = juce::String::fromUTF8 (writeQse (folder.pathOf ("first.qse"), groupedInstrument ("First", 4)).c_str());
    const auto second = juce::String::fromUTF8 (writeQse (folder.pathOf ("second.qse"), groupedInstrument ("Second", 2)).c_str());

    FakeDialogs dialogs;
    CQSP plugin;
    plugin.dialogs = &dialogs;
    plugin.prepareToPlay (44100.0, 128);
    plugin.loadInstrument (-1, first, {}, false);
    ASSERT_TRUE (waitForLoads (plugin));

    // The state to end with: First with a quieter gain and only its last group on.
    plugin.getParameters()[0]->setValue (0.5f);
    for (int g = 0; g < 3; ++g)
        plugin.instrument.deactivateGroup (plugin.instrument.groupAt (g));
    const auto finalState = stateOf (plugin);
    plugin.getParameters()[0]->setValue (1.0f);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (32, 128);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop; ++i)
        {
            midi.clear();
            if (i % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100), 3);
            if (i % 8 == 5)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            // As the plug-in wrappers call it: silence while a load holds processing.
            const juce::ScopedLock lock (plugin.getCallbackLock());
            if (plugin.isSuspended())
                block.clear();
            else
                plugin.processBlock (block, midi);
        }
    });
    std::thread automation ([&]
    {
        std::mt19937 random (7);
        auto& parameters = plugin.getParameters();
        while (! stop)
            parameters[(int) (random() % (unsigned) parameters.size())]->setValue ((float) (random() % 1000) / 1000.0f);
    });
    std::thread stateCalls ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            auto state = stateOf (plugin);
            ASSERT_GE (state.getSize(), 1u + 600u);
            if (i % 16 == 0)
                plugin.setStateInformation (finalState.getData(), (int) finalState.getSize());
        }
    });

    for (int round = 0; round < 6; ++round)
    {
        plugin.loadInstrument (-1, round % 2 == 0 ? second : first, {}, false);
        pumpMessagesUntil ([] { return false; }, 50);
    }
    stop = true;
    audio.join();
    automation.join();
    stateCalls.join();
    ASSERT_TRUE (waitForLoads (plugin));

    plugin.setStateInformation (finalState.getData(), (int) finalState.getSize());
    ASSERT_TRUE (waitForLoads (plugin));
    juce::AudioBuffer<float> block (32, 128);
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);

    EXPECT_EQ (plugin.getCurrentInstrumentPath(), first);
    EXPECT_EQ (stateOf (plugin), finalState);
    ASSERT_EQ (testAccess (plugin.instrument).activeGroups().size(), 1u);
    EXPECT_EQ (testAccess (plugin.instrument).activeGroups()[0], plugin.instrument.groupAt (3));
}

namespace
{
/** Counts, on the message thread, the notes the editor's keys are shown. */
struct KeyWatcher : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { ++notesShown; }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
    // A plain int is enough, because the thread that pumps the messages is also the one that reads
    // it.
    int notesShown = 0;
};
} // namespace

TEST (ProcessorConcurrency, TheEditorMirrorsTheAudioThreadsMidiWhileItAutomatesGroupsAndLoadsRun)
{
    IsolatedSettings settings;
    TempFolder folder;
    const auto first = juce::String::fromUTF8 (writeQse (folder.pathOf ("first.qse"), groupedInstrument ("First", 4)).c_str());
    const auto second = juce::String::fromUTF8 (writeQse (folder.pathOf ("second.qse"), groupedInstrument ("Second", 2)).c_str());

    FakeDialogs dialogs;
    CQSP plugin;
    plugin.dialogs = &dialogs;
    plugin.prepareToPlay (44100.0, 128);
    plugin.loadInstrument (-1, first, {}, false);
    ASSERT_TRUE (waitForLoads (plugin));
    // Declared after the plug-in, so that even when an ASSERT leaves the test early the editor is
    // destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    editor->setVisible (true);
    KeyWatcher keys;
    auto& keyboard = dynamic_cast<CQSPGUI&> (*editor).keyboardState();
    keyboard.addListener (&keys);

    // Group gains and tunes of the first four groups, automated on the audio thread
    // between blocks as VST 2.4 hosts do, while loads replace the groups.
    std::vector<juce::AudioProcessorParameter*> groupParameters;
    // The space after the number keeps "Group 1 " from also matching Group 10 and above. The 28
    // expected below are seven parameters for each of the four groups.
    for (auto* parameter : plugin.getParameters())
        for (const auto* group : { "Group 1 ", "Group 2 ", "Group 3 ", "Group 4 " })
            if (parameter->getName (64).startsWith (group))
                groupParameters.push_back (parameter);
    ASSERT_EQ (groupParameters.size(), 28u);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (32, 128);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop; ++i)
        {
            midi.clear();
            // Even blocks start a note and odd ones end the note of the block before: block 2
            // starts 62, and block 3 ends 60 + (3 - 1) % 12 = 62.
            midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100)
                                      : juce::MidiMessage::noteOff (1, 60 + (i - 1) % 12), 3);
            const juce::ScopedLock lock (plugin.getCallbackLock());
            // Set under the callback lock, just before the block. One parameter moves per block,
            // so 28 blocks go round them all, including those of groups 3 and 4 while Second has
            // only two.
            groupParameters[(size_t) i % groupParameters.size()]->setValue ((float) (i % 10) / 10.0f);
            if (plugin.isSuspended())
                block.clear();
            else
                plugin.processBlock (block, midi);
            // Counted for suspended blocks as well, so it shows that the thread is running, not
            // that sound was made.
            ++blocks;
        }
    });

    for (int round = 0; round < 6; ++round)
    {
        plugin.loadInstrument (-1, round % 2 == 0 ? second : first, {}, false);
        pumpMessagesUntil ([] { return false; }, 50);
    }
    ASSERT_TRUE (waitForLoads (plugin));
    // Both counts are taken after the last load, so the wait below passes only if the keys still
    // follow the audio thread's notes once the groups have been replaced.
    const int shownBefore = keys.notesShown;
    const int blocksBefore = blocks;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return blocks > blocksBefore + 100 && keys.notesShown > shownBefore; }));
    stop = true;
    audio.join();
    // The keyboard state is reached through the editor and keeps a pointer to keys, so the
    // listener is taken off while both still exist and the editor goes after that.
    keyboard.removeListener (&keys);
    editor.reset();
    EXPECT_GT (keys.notesShown, 0);
    EXPECT_EQ (plugin.getCurrentInstrumentPath(), first);
}
