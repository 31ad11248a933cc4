#include "gui/CQSPGUI.h"

#include "processor/CQSP.h"

CQSPGUI::CQSPGUI (CQSP* owner) : juce::AudioProcessorEditor (owner), processor (owner)
{
    setSize (600, 250);
}

CQSPGUI::~CQSPGUI() = default;

void CQSPGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffd3d3d3));
}
