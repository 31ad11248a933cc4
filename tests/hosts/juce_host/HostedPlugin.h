// Our plug-in as JUCE's hosting classes find and make it from a built binary.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qsptest
{
/** Makes the plug-in named "KELDA-TRACE-V.01" from the binary at location (a
    folder of LV2 bundles when it ends in "LV2", else the module or bundle itself);
    null with the reason in error when there is none. */
std::unique_ptr<juce::AudioPluginInstance> instantiateHosted (juce::AudioPluginFormat& format, const juce::String& location,
                                                              double sampleRate, int blockSize, juce::String& error);

/** The hosted parameter with that name, or null. */
juce::AudioProcessorParameter* hostedParameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);
} // namespace qsptest
