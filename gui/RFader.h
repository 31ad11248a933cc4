// A fader whose thumb is a picture; its track is part of the panel's background.
// Value 1 puts the thumb at the top (vertical) or the right (horizontal).
#pragma once

#include "gui/RFaderDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RFader : public juce::Component,
               public juce::SettableTooltipClient
{
public:
    RFader() = default;

    void setImage (const juce::Image& picture);
    void setValue (float newValue, bool final, bool notify);
    float getValue() const { return value; }
    void setVertical (bool shouldBeVertical);
    bool isVertical() const { return vertical; }

    /** The thumb's offset from the top (vertical) or the left (horizontal). */
    int thumbPosition() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    float resetValue = 1.0f;
    RFaderDelegate* faderDelegate = nullptr;

private:
    int thumbWidth() const;
    int thumbHeight() const;
    int travel() const;
    /** The value a thumb offset stands for. */
    float valueAt (float position) const;
    void moveTo (float newValue, bool final, bool notify);

    bool doubleResolution = false;
    juce::Image thumb;
    float value = 1.0f;
    int dragStart = 0;
    bool dragging = false;
    bool vertical = true;
};
