// Host parameters, state calls and loads arriving on their own threads while the
// audio thread renders: nothing may tear or race (run under the thread sanitizer),
// and the last restore is what the engine ends with.
#include "ProcessorTestSupport.h"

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
    ASSERT_EQ (plugin.instrument.activeGroups.size(), 1u);
    EXPECT_EQ (plugin.instrument.activeGroups[0], plugin.instrument.groupAt (3));
}
