// The parameters JUCE's hosting shows for the VST3, LV2 and VST 2.4 builds after a
// state restore: all 93 with the values the restored engine plays.
#include "HostParameterTable.h"
#include "HostedPlugin.h"
#include "HostedPlugin.h"
#include "HostedLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace juce
{
// JUCE's own message pump of one pending message (the Linux message loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct HostedFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String location;
    /** The program the state is saved with: Beta (two groups) where JUCE's hosting
        changes programs, else Alpha (one group), whose restore applies the engine
        part to the instrument already loaded. */
    int program;
};

void PrintTo (const HostedFormat& format, std::ostream* out)
{
    *out << format.name;
}

class RestoredParameters : public ::testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        library.addInstrument ("alpha.qse", "Alpha", 0.5f);
        library.addInstrument ("beta.qse", "Beta", 0.125f, 2);
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate() const
    {
        const auto format = GetParam().makeFormat();
        juce::String error;
        auto instance = qsptest::instantiateHosted (*format, GetParam().location, 44100.0, 512, error);
        if (instance != nullptr)
            instance->prepareToPlay (44100.0, 512);
        return instance;
    }

    /** Renders and runs the message loop a while: some formats hand parameter
        values over in the audio callback, and their hosts take them up later. */
    static void settle (juce::AudioPluginInstance& instance, int blocks = 10)
    {
        juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), 512);
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;
            instance.processBlock (buffer, midi);
            for (int message = 0; message < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++message)
                ;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    /** The level of the main left output while a note sounds. */
    static double level (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        instance.processBlock (buffer, midi);
        midi.clear();
        instance.processBlock (buffer, midi);
        const double sounding = qsptest::rms (buffer.getReadPointer (0), 512);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        for (int block = 0; block < 20; ++block)
        {
            instance.processBlock (buffer, midi);
            midi.clear();
        }
        return sounding;
    }

    template <typename Condition>
    static bool waitFor (juce::AudioPluginInstance& instance, Condition condition)
    {
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            if (condition())
                return true;
            settle (instance, 1);
        }
        return false;
    }

    static juce::AudioProcessorParameter* named (juce::AudioPluginInstance& instance, const std::string& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == juce::String (name))
                return parameter;
        return nullptr;
    }

    qsptest::HostedLibrary library;
};
} // namespace

TEST_P (RestoredParameters, ShowTheValuesTheRestoredEnginePlays)
{
    const auto& parameters = qsptest::hostParameters();

    // The source plays its program with every parameter away from its default.
    const int program = GetParam().program;
    const int groupCount = program == 1 ? 2 : 1;
    auto source = instantiate();
    ASSERT_NE (source, nullptr);
    ASSERT_TRUE (waitFor (*source, [&] { return level (*source) > 0.05; })) << "Alpha loaded";
    if (program != 0)
    {
        source->setCurrentProgram (program);
        ASSERT_TRUE (waitFor (*source, [&] { return source->getCurrentProgram() == program; })) << "Beta loaded";
    }
    settle (*source);

    std::vector<float> setValues;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = named (*source, parameters[i].name);
        ASSERT_NE (parameter, nullptr) << parameters[i].name;
        const float value = parameters[i].isSwitch ? (float) (i % 2) : 0.05f + 0.9f * (float) ((i * 37) % 89) / 89.0f;
        parameter->setValueNotifyingHost (value);
        setValues.push_back (value);
    }
    settle (*source);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = instantiate();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (waitFor (*restored, [&] { return level (*restored) > 0.05; })) << "Alpha loaded";
    restored->setStateInformation (state.getData(), (int) state.getSize());

    const auto expectShown = [&] (const char* when)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            auto* parameter = named (*restored, parameters[i].name);
            ASSERT_NE (parameter, nullptr) << parameters[i].name;
            // The parameters of groups the instrument lacks do nothing and show their defaults.
            const float expected = parameters[i].group >= groupCount
                                       ? parameters[i].normalised (parameters[i].defaultValue)
                                       : setValues[i];
            EXPECT_NEAR (parameter->getValue(), expected, 1.0e-4f) << parameters[i].name << " " << when;
        }
    };
    settle (*restored);
    expectShown ("after the restore");
    ASSERT_TRUE (waitFor (*restored, [&] { return restored->getCurrentProgram() == program; })) << "loaded";
    settle (*restored);
    expectShown ("after its load");
}

INSTANTIATE_TEST_SUITE_P (Formats, RestoredParameters,
    ::testing::Values (
        HostedFormat { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, QSP_VST3_BUNDLE, 1 },
        HostedFormat { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, QSP_LV2_FOLDER, 0 },
        HostedFormat { "VST", [] { return std::make_unique<juce::VSTPluginFormat>(); }, QSP_VST2_PLUGIN_PATH, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });
