// One look and feel for every plug-in instance in the process. Each processor holds
// it through a juce::SharedResourcePointer; it is the framework's default while
// any instance lives, so closing one instance never takes the look (or a dialog's
// look) away from the others.
#pragma once

#include "gui/CLookAndFeel.h"

class CSharedLookAndFeel
{
public:
    CSharedLookAndFeel();
    ~CSharedLookAndFeel();

    CLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (CSharedLookAndFeel)
};
