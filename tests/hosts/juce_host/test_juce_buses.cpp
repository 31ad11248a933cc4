// The output buses through JUCE's hosting: the VST3 build's default sixteen stereo
// buses and the main pair alone, as a host offering a stereo track asks for; the
// VST 2.4 build's fixed 32 pins, which a host pairs by their flags.
#include "HostedLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
class Vst3Buses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two groups, the second one also copied to "Aux 1".
        library.addInstrument ("gamma.qse", "Gamma", 0.25f, 2, 1);
    }

    /** An instance with the main pair alone or with every bus. */
    static std::unique_ptr<juce::AudioPluginInstance> instantiate (bool mainPairOnly)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, QSP_VST3_BUNDLE);
        if (found.isEmpty())
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
        if (instance == nullptr)
            return nullptr;
        if (mainPairOnly && ! instance->disableNonMainBuses())
            return nullptr;
        instance->prepareToPlay (44100.0, 512);
        return instance;
    }

    /** The levels of every output channel while a note sounds, once they are steady
        (the instrument loads on the plug-in's own thread). */
    static std::vector<double> levels (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), 512);
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
            instance.processBlock (buffer, midi);
            midi.clear();
            instance.processBlock (buffer, midi);
            std::vector<double> result;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                result.push_back (qsptest::rms (buffer.getReadPointer (c), 512));
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            for (int block = 0; block < 20; ++block)
            {
                instance.processBlock (buffer, midi);
                midi.clear();
            }
            if (result[0] > 0.05)
                return result;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return {};
    }

    qsptest::HostedLibrary library;
};
} // namespace

TEST_F (Vst3Buses, PlaysTheWholeInstrumentOnTheMainPairAlone)
{
    auto everyBus = instantiate (false);
    ASSERT_NE (everyBus, nullptr);
    EXPECT_EQ (everyBus->getTotalNumOutputChannels(), 32);
    const auto full = levels (*everyBus);
    ASSERT_EQ (full.size(), 32u);
    EXPECT_GT (full[2], 0.05) << "the second group's copy on Aux 1";
    EXPECT_LT (full[4], 1.0e-6) << "nothing on Aux 2";

    auto mainOnly = instantiate (true);
    ASSERT_NE (mainOnly, nullptr) << "the main pair alone is a layout the plug-in takes";
    EXPECT_EQ (mainOnly->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (mainOnly->getBusCount (false), 16);
    const auto stereo = levels (*mainOnly);
    ASSERT_EQ (stereo.size(), 2u);
    EXPECT_NEAR (stereo[0], full[0], full[0] * 0.01) << "both groups on the main pair, as with every bus";
    EXPECT_NEAR (stereo[1], full[1], full[1] * 0.01);
}

TEST (Vst2Buses, JucesHostingPairsTheThirtyTwoPinsIntoSixteenStereoBuses)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, QSP_VST2_PLUGIN_PATH);
    ASSERT_FALSE (found.isEmpty());
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    ASSERT_EQ (instance->getBusCount (false), 16) << "from the pins' stereo flags";
    for (int bus = 0; bus < 16; ++bus)
        EXPECT_EQ (instance->getChannelCountOfBus (false, bus), 2) << "bus " << bus;
}
