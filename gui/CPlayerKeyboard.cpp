/*
 * Recomputes the key width on each resize so that the whole key range fits without scroll buttons,
 * and labels only the C keys.
 */
#include "gui/CPlayerKeyboard.h"

CPlayerKeyboard::CPlayerKeyboard (juce::MidiKeyboardState& noteState)
    : juce::MidiKeyboardComponent (noteState, juce::KeyboardComponentBase::horizontalKeyboard)
{
    setScrollButtonsVisible (false);
}

void CPlayerKeyboard::setShowNoteNames (bool shouldShow)
{
    showNoteNames = shouldShow;
    repaint();
}

void CPlayerKeyboard::resized()
{
    juce::MidiKeyboardComponent::resized();
    if (getWidth() < 1)
        return;

    int whiteKeys = 0;
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        if (! juce::MidiMessage::isMidiNoteBlack (note))
            ++whiteKeys;
    if (whiteKeys == 0)
        return;

    // Seven white keys in 350 pixels are 50 wide each. setKeyWidth() lays the keyboard out again,
    // so an unchanged width must not be set.
    const float width = (float) getWidth() / (float) whiteKeys;
    if (width > 0.0f && ! juce::approximatelyEqual (width, getKeyWidth()))
        setKeyWidth (width);
}

juce::String CPlayerKeyboard::getWhiteNoteText (int midiNoteNumber)
{
    // C notes are the multiples of 12, such as 60.
    if (showNoteNames && midiNoteNumber % 12 == 0)
        return juce::MidiMessage::getMidiNoteName (midiNoteNumber, true, true, getOctaveForMiddleC());
    return {};
}
