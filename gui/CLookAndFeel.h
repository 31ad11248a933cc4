// The program's look: JUCE's V3 look with a smaller menu font, plain bars and
// combo boxes whose button part a layout can hide.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CLookAndFeel : public juce::LookAndFeel_V3
{
public:
    CLookAndFeel();

    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent& bar) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    void paintToolbarBackground (juce::Graphics& g, int width, int height, juce::Toolbar& toolbar) override;

    /** The saturated, pressed and disabled variants of a combo box's button colour. */
    static juce::Colour comboButtonColour (juce::Colour base, bool focused, bool pressed, bool enabled);
};
