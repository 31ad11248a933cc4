// The VST3 build through JUCE's hosting classes with an instrument library: its
// parameters as the host sees them, their effect on the sound, programs, and the
// state restoring the instrument with its settings into a fresh instance.
#include "HostedLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// Each test gets its own two-instrument library and a prepared plug-in already playing Alpha.
// Levels are compared with one another rather than with fixed numbers, so a test first measures a
// reference and then changes something.
class JuceVst3Library : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of the files matters to the tests: Alpha is the instrument that sounds first,
        // and Beta is program 1. Beta has two groups at a quarter of Alpha's gain, so 2 x 0.125 =
        // 0.25 against 0.5 makes it half as loud.
        library.addInstrument ("alpha.qse", "Alpha", 0.5f);
        library.addInstrument ("beta.qse", "Beta", 0.125f, 2);
        plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        // Loading goes on after the instance has been created, so the tests may start only once a
        // note is heard. Silence and the -1 of an unsteady note both fail the 0.05 threshold and
        // lead to another attempt.
        ASSERT_TRUE (waitForLevel (*plugin, [] (double l) { return l > 0.05; }));
    }

    // Returns null both when the bundle holds no plug-in and when creation fails, because gtest's
    // ASSERT macros cannot be used in a function that returns a value; callers assert on the
    // pointer. A non-null instance is already prepared and can render at once.
    static std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, QSP_VST3_BUNDLE);
        if (found.isEmpty())
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
        if (instance != nullptr)
            instance->prepareToPlay (44100.0, 512);
        return instance;
    }

    /** The level of the main left output while a note sounds; -1 when it changed
        during the note (a load began or ended, silencing some of its blocks). */
    static double level (juce::AudioPluginInstance& instance)
    {
        // The buffer has all the plug-in's output channels although only channel 0 is measured,
        // since processBlock expects room for each of them.
        juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        instance.processBlock (buffer, midi);
        std::vector<double> blocks;
        // The block carrying the note-on is left out of the measurement; the four after it are
        // kept separately so that steadyLevel can tell whether the level moved during the note.
        for (int block = 0; block < 4; ++block)
        {
            midi.clear();
            instance.processBlock (buffer, midi);
            blocks.push_back (qsptest::rms (buffer.getReadPointer (0), 512));
        }
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        // Twenty blocks of 512 samples are about 232 ms at 44.1 kHz, which lets the release fade
        // before the next call measures a new note. Clearing the MIDI after the first pass sends
        // the note-off just once.
        for (int block = 0; block < 20; ++block)
        {
            instance.processBlock (buffer, midi);
            midi.clear();
        }
        return qsptest::steadyLevel (blocks);
    }

    /** Plays notes, a bounded while, until the level satisfies the condition. */
    template <typename Condition>
    static bool waitForLevel (juce::AudioPluginInstance& instance, Condition condition)
    {
        // The pauses alone add up to 5 seconds when the condition is never met, and every attempt
        // renders 25 blocks on top. The conditions used here all reject -1, so a note caught in
        // the middle of a load is simply played again.
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            if (condition (level (instance)))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    // Looks parameters up by their displayed name, since the host's list may hold others besides
    // the plug-in's own and positions are therefore not relied on. Null when no name matches.
    static juce::AudioProcessorParameter* named (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

    // The value is normalised, 0 to 1, not in dB or seconds. A failed ASSERT here leaves only this
    // helper; the calling test is marked as failed but carries on.
    static void set (juce::AudioPluginInstance& instance, const juce::String& name, float value)
    {
        auto* parameter = named (instance, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }

    // Declared before the plug-in so that it is destroyed after it: the instrument files outlive
    // the instance that reads them.
    qsptest::HostedLibrary library;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (JuceVst3Library, SeesTheNinetyThreeParametersInOrderWithTheirLabelsAndRanges)
{
    juce::StringArray expected { "Gain", "Pan", "Glide Time", "Filter Cutoff Frequency", "LFO Rate", "LFO Depth",
                                 "Distortion Enable", "Distortion Drive", "Distortion Gain", "Distortion Mix",
                                 "Delay Enable", "Delay Time", "Delay Feedback", "Delay Mix", "Chorus Enable",
                                 "Chorus Mod", "Chorus Frequency", "Chorus Mix", "Reverb Enable", "Reverb Size",
                                 "Reverb Damping", "Reverb Width", "Reverb Mix" };
    // Ten groups of seven parameters follow the 23 global ones, which gives the 93: 23 + 10 x 7.
    for (int k = 1; k <= 10; ++k)
        for (const char* suffix : { "Gain", "Pan", "Tune", "Attack", "Decay", "Sustain", "Release" })
            expected.add ("Group " + juce::String (k) + " " + suffix);

    // Names that are not expected are dropped before the comparison, so additional host parameters
    // do no harm, while a missing, repeated or reordered one still makes the lists differ.
    juce::StringArray ours;
    for (auto* parameter : plugin->getParameters())
        if (expected.contains (parameter->getName (100)))
            ours.add (parameter->getName (100));
    EXPECT_EQ (ours, expected);

    struct Range
    {
        const char* name;
        const char* label;
        float atZero, atOne;
    };
    for (const auto& r : { Range { "Gain", "dB", -60.0f, 6.0f }, Range { "LFO Rate", "hz", 0.001f, 20.0f },
                           Range { "Delay Time", "s", 0.0f, 8.0f }, Range { "Group 3 Tune", "semitone", -12.0f, 12.0f },
                           Range { "Group 10 Release", "", 0.0f, 2.0f } })
    {
        auto* parameter = named (*plugin, r.name);
        ASSERT_NE (parameter, nullptr) << r.name;
        EXPECT_EQ (parameter->getLabel(), r.label) << r.name;
        EXPECT_NEAR (parameter->getText (0.0f, 100).getFloatValue(), r.atZero, 1.0e-4f) << r.name;
        EXPECT_NEAR (parameter->getText (1.0f, 100).getFloatValue(), r.atOne, 1.0e-4f) << r.name;
    }
    // The cutoff is skewed: half way along the control gives 0.5 to the power of 5, which is
    // 0.03125, and not 0.5.
    EXPECT_NEAR (named (*plugin, "Filter Cutoff Frequency")->getText (0.5f, 100).getFloatValue(), 0.03125f, 1.0e-5f);
}

TEST_F (JuceVst3Library, HearsTheInstrumentAndGroupGains)
{
    const double loud = level (*plugin);
    set (*plugin, "Gain", 0.0f);
    EXPECT_LT (level (*plugin), loud * 0.01);
    // The gain runs from -60 to 6 dB, 66 dB in all, so 0 dB lies at 60/66. Coming back to the
    // first level also shows that the instrument started out at 0 dB.
    set (*plugin, "Gain", 60.0f / 66.0f);
    EXPECT_NEAR (level (*plugin), loud, loud * 0.02);
    // Alpha has a single group, so turning that one down to -60 dB, a factor of 0.001, silences
    // the whole instrument.
    set (*plugin, "Group 1 Gain", 0.0f);
    EXPECT_LT (level (*plugin), loud * 0.01);
}

TEST_F (JuceVst3Library, StateRestoresTheInstrumentWithItsSettingsIntoAFreshInstance)
{
    const double alpha = level (*plugin);
    plugin->setCurrentProgram (1);
    // Alpha may go on sounding until Beta has been loaded, so the wait is for half of Alpha's
    // level and not merely for sound.
    ASSERT_TRUE (waitForLevel (*plugin, [&] (double l) { return std::abs (l - alpha / 2) < alpha * 0.01; })) << "Beta";
    set (*plugin, "Gain", 54.0f / 66.0f); // -6 dB
    set (*plugin, "Group 1 Gain", 0.0f);
    const double saved = level (*plugin);
    // Beta plays at 1/2 of Alpha, -6 dB halves that to 1/4, and one silent group of two leaves
    // 1/8. All three changes must have taken effect for the number to fit.
    ASSERT_NEAR (saved, alpha / 8, alpha * 0.01);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto fresh = instantiate();
    ASSERT_NE (fresh, nullptr);
    // The fresh instance first has to finish loading Alpha at full level. The later match with the
    // saved level, an eighth of it, can then only come from the restored state.
    ASSERT_TRUE (waitForLevel (*fresh, [&] (double l) { return std::abs (l - alpha) < alpha * 0.01; })) << "Alpha";
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (waitForLevel (*fresh, [&] (double l) { return std::abs (l - saved) < saved * 0.02; }));

    // It stays restored: nothing the host sends afterwards takes the settings back.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (level (*fresh), saved, saved * 0.02);
    juce::MemoryBlock again;
    fresh->getStateInformation (again);
    // The restored instance must write the same bytes it was given, which also covers settings
    // that cannot be heard in the level.
    EXPECT_EQ (again, state);
}
