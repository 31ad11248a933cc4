#include "gui/CSharedLookAndFeel.h"

// Desktop::setDefaultLookAndFeel also tells every window on the desktop.
CSharedLookAndFeel::CSharedLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

CSharedLookAndFeel::~CSharedLookAndFeel()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
