#pragma once

#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>

/** One MIDI event posted to the editor, which mirrors it on its note buttons,
    knobs and keys. */
class CNoteButtonMessage : public juce::Message
{
public:
    explicit CNoteButtonMessage (const juce::MidiMessage& midi) : message (midi) {}

    juce::MidiMessage message;
};
