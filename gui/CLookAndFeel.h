#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the editor and of every message box. */
class CLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CLookAndFeel();
};
