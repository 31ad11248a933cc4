// A block carrying more MIDI than the event queue holds, through the real
// processor with the demo instrument: the callback still allocates nothing, and
// the note-offs and the pedal release at the end of the flood end every note.
#include "AudioThreadCounter.h"
#include "ProcessorTestSupport.h"
#include "platform/QspLimits.h"

#include <gtest/gtest.h>

using namespace qsptest;

namespace
{
constexpr int blockSize = 512;
constexpr int floodedControllers = 3 * qsp::limits::maxQueuedEvents;
constexpr int chord[] = { 48, 55, 60, 64, 67 };

bool anyNoteHeld (const CQSP& plugin)
{
    for (const auto& voice : plugin.instrument.voices)
        if (voice->isActive() && ! voice->isReleasing())
            return true;
    return false;
}
} // namespace

TEST (EventFlood, NoteOffsAfterAFloodOfControllersEndTheirNotesWithoutAllocating)
{
    IsolatedSettings settings;
    CQSP plugin;
    plugin.prepareToPlay (48000.0, blockSize);
    plugin.loadInstrument (-1, juce::String::fromUTF8 (QSP_DEMO_INSTRUMENT), {}, false);
    ASSERT_TRUE (waitForLoads (plugin));
    ASSERT_TRUE (plugin.lastLoadSucceeded);

    juce::AudioBuffer<float> block (plugin.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i) // warming up
        plugin.processBlock (block, midi);

    for (const int note : chord)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
    plugin.processBlock (block, midi);
    midi.clear();
    ASSERT_TRUE (anyNoteHeld (plugin));

    // The block of the flood: controllers at every frame, then the chord's end.
    for (int i = 0; i < floodedControllers; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1 + i % 2, i % 128), i % (blockSize - 2));
    for (const int note : chord)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), blockSize - 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), blockSize - 1);
    {
        const qsprt::AudioThreadCounter counted;
        plugin.processBlock (block, midi);
        EXPECT_EQ (counted.allocations, 0);
        EXPECT_EQ (counted.frees, 0);
    }
    midi.clear();
    plugin.processBlock (block, midi);

    EXPECT_FALSE (anyNoteHeld (plugin));
    const auto dropped = plugin.instrument.droppedEvents();
    EXPECT_GT (dropped.controllers, (uint64_t) (floodedControllers - qsp::limits::maxQueuedEvents));
    EXPECT_EQ (dropped.notes, 0u);
}
