// The built VST3, LV2 and VST 2.4 binaries, loaded through JUCE's hosting classes.
#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace
{
// One hosted format of the parameterised test. makeFormat is a factory, so building the table of
// cases creates no format object; that happens inside the running test.
struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String location;
};

// The format object dies when this returns, so the instance it hands back has to work without it.
// A null result is the failure signal, with the reason left in error for the assertion message.
std::unique_ptr<juce::AudioPluginInstance> instantiate (const FormatCase& format, juce::String& error)
{
    const auto pluginFormat = format.makeFormat();
    return qsptest::instantiateHosted (*pluginFormat, format.location, 48000.0, 256, error);
}

class JuceHosting : public ::testing::TestWithParam<FormatCase>
{
};
} // namespace

TEST_P (JuceHosting, LoadsPreparesProcessesAndKeepsState)
{
    juce::String error;
    auto plugin = instantiate (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getName(), "KELDA-TRACE-V.01");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 32);

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    // Offset 10 lies inside the 256-sample block, so the note starts part way through it rather
    // than on its first sample.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    plugin->processBlock (buffer, midi);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // The least a state can hold is 601 bytes: the terminator of an empty path, the 592-byte
    // block, and 8 bytes for the group count and current group. A path and group records only add
    // to that, hence a lower bound.
    EXPECT_GE (state.getSize(), 1u + 592u + 8u);

    // The state goes back into the instance it came from, while that is still prepared;
    // releaseResources follows only afterwards.
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, JuceHosting,
    ::testing::Values (
        FormatCase { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, QSP_VST3_BUNDLE },
        FormatCase { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, QSP_LV2_FOLDER },
        FormatCase { "VST", [] { return std::make_unique<juce::VSTPluginFormat>(); }, QSP_VST2_PLUGIN_PATH }),
    [] (const auto& info) { return std::string (info.param.name); });
