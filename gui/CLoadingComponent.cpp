/*
 * Stacks a spinner, a hint and a progress bar over a tinted fill, and ties the spinner's
 * visibility to that of the whole component.
 */
#include "gui/CLoadingComponent.h"

CLoadingComponent::CLoadingComponent()
{
    hintLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (progressBar);
    addAndMakeVisible (hintLabel);
    addAndMakeVisible (spinner);
    setOpaque (false);
    // A new component is hidden, so this hides the spinner that addAndMakeVisible has just shown.
    visibilityChanged();
}

void CLoadingComponent::visibilityChanged()
{
    // The spinner's timer runs while it is visible: only while the overlay is.
    spinner.setVisible (isVisible());
}

void CLoadingComponent::setTint (juce::Colour colour)
{
    tint = colour;
    hintLabel.setColour (juce::Label::textColourId, colour.contrasting (0.7f));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, colour.contrasting (0.5f));
    progressBar.setColour (juce::ProgressBar::backgroundColourId, colour);
    repaint();
}

void CLoadingComponent::resized()
{
    // At 400 x 325 the spinner spans y 100 to 150, the hint 160 to 210 and the bar 220 to 245.
    const int w = getWidth(), h = getHeight();
    spinner.setBounds ((w - 50) / 2, (h - 125) / 2, 50, 50);
    hintLabel.setBounds (0, spinner.getBottom() + 10, w, 50);
    progressBar.setBounds (50, hintLabel.getBottom() + 10, w - 100, 25);
}

void CLoadingComponent::paint (juce::Graphics& g)
{
    g.fillAll (tint);
}
