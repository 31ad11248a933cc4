#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace CSettingsFile
{
/** The options of the per-user settings file shared by every instance. */
juce::PropertiesFile::Options options();
/** Where the settings live: on Linux $XDG_CONFIG_HOME (or ~/.config), folder
    "Quillon Sampler Player", file pluginsettings.xml; elsewhere JUCE's default. */
juce::File location();
std::unique_ptr<juce::PropertiesFile> open();
} // namespace CSettingsFile
