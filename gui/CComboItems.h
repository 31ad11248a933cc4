#pragma once

#include <juce_core/juce_core.h>

namespace CComboItems
{
/** The items a combo box with this binding offers (ids 1, 2, ... in order); empty for
    a binding that has no list. */
juce::StringArray forBinding (int binding);
} // namespace CComboItems
