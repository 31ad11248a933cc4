// The panel's on-screen keyboard: its visible range's white keys fill its width,
// and its C keys may show their names.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class CPlayerKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CPlayerKeyboard (juce::MidiKeyboardState& noteState);

    void setShowNoteNames (bool shouldShow);
    bool showsNoteNames() const { return showNoteNames; }

    void resized() override;
    juce::String getWhiteNoteText (int midiNoteNumber) override;

private:
    bool showNoteNames = true;
};
