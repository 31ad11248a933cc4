/*
 * Finds the plug-in by its name among the descriptions JUCE reads from a binary and has the format
 * create it, and looks up a hosted parameter by its name.
 */
#include "HostedPlugin.h"

namespace qsptest
{
std::unique_ptr<juce::AudioPluginInstance> instantiateHosted (juce::AudioPluginFormat& format, const juce::String& location,
                                                              double sampleRate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    // JUCE's LV2 host ignores LV2_PATH: the bundles are found below the folder.
    if (location.endsWith ("LV2"))
    {
        // The search is recursive, and findAllTypesForFile adds to found, so the bundles'
        // descriptions gather in one list.
        for (const auto& identifier : format.searchPathsForPlugins (juce::FileSearchPath (location), true))
            format.findAllTypesForFile (found, identifier);
    }
    else
    {
        format.findAllTypesForFile (found, location);
    }

    for (auto* description : found)
        if (description->name == "KELDA-TRACE-V.01")
            return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    // Reached when no description has the name; a failed creation has already returned null above
    // with JUCE's own message.
    error = "plug-in not found at " + location;
    return nullptr;
}

juce::AudioProcessorParameter* hostedParameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // With a repeated name the first parameter wins.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}
} // namespace qsptest
