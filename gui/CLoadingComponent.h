// The overlay shown while an instrument loads: a spinner, "Please wait..." and a
// progress bar, on the colour of the instrument being loaded.
#pragma once

#include "gui/CSpinner.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CLoadingComponent : public juce::Component
{
public:
    CLoadingComponent();

    void setTint (juce::Colour colour);
    juce::Colour getTint() const { return tint; }

    void resized() override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;

    /** The load fraction; outside 0 to 1 the bar shows indeterminate progress. */
    double progress = -1.0;

    juce::ProgressBar progressBar { progress };
    juce::Label hintLabel { "Hint", "Please wait..." };
    CSpinner spinner;

private:
    juce::Colour tint { 0xffd3d3d3 };
};
