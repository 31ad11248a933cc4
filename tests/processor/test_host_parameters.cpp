// The 93 host parameters: host order, identity, ranges, the group tree, the field
// each one drives and the hand-over of changes to the audio thread.
#include "ProcessorTestSupport.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace
{
// Two tables of rows state what the parameters should look like, and the tests compare a live
// plug-in with them. The first table's rows stand at host indices 0 to 22; the seven group rows
// repeat for ten groups from index 23, so group k's row p sits at 23 + 7 * (k - 1) + p. A row's
// position is therefore part of the expectation, and a moved row fails. Values go in through
// setValue, scaled 0 to 1, and come out as raw bytes at the row's offset in the parameter block,
// which shows which field was hit as well as its value.
struct Expected
{
    const char* id;
    const char* name;
    const char* unit;
    float min, max, defaultValue, skew;
    // Taken with offsetof, from MInstrumentParams in the first table and MGroupParams in the
    // second, so an offset means something only together with its table. The tests treat each
    // driven field as four bytes wide.
    size_t offset; // of the driven field in its block
    // Left out in the rows of float parameters. When true, the field is read as a 32-bit integer
    // and the interval and skew are not compared.
    bool isBool = false;
};

// Fills the skew column of the on/off rows, where expectIdentity never reads it.
constexpr float none = 0.0f;

// clang-format off
const Expected instrumentAndEffects[] = {
    { "2",   "Gain",                    "dB", -60.0f, 6.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, gainDb) },
    { "3",   "Pan",                     "",   -1.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, pan) },
    { "1",   "Glide Time",              "s",   0.0f,  1.0f, 0.0f, 0.2f, offsetof (MInstrumentParams, glideTimeMs) },
    { "10",  "Filter Cutoff Frequency", "",    0.0f,  1.0f, 1.0f, 0.2f, offsetof (MInstrumentParams, filterCutoff) },
    { "4",   "LFO Rate",                "hz",  0.001f, 20.0f, 1.0f, 1.0f, offsetof (MInstrumentParams, lfoRateHz) },
    { "5",   "LFO Depth",               "",    0.0f,  1.0f, 1.0f, 1.0f, offsetof (MInstrumentParams, lfoDepth) },
    { "200", "Distortion Enable",       "",    0.0f,  1.0f, 0.0f, none, offsetof (MInstrumentParams, distortionOn), true },
    { "400", "Distortion Drive",        "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, distortionDrive) },
    { "401", "Distortion Gain",         "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, distortionGain) },
    { "402", "Distortion Mix",          "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, distortionMix) },
    { "201", "Delay Enable",            "",    0.0f,  1.0f, 0.0f, none, offsetof (MInstrumentParams, delayOn), true },
    { "405", "Delay Time",              "s",   0.0f,  8.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, delayTimeSec) },
    { "406", "Delay Feedback",          "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, delayFeedback) },
    { "407", "Delay Mix",               "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, delayMix) },
    { "202", "Chorus Enable",           "",    0.0f,  1.0f, 0.0f, none, offsetof (MInstrumentParams, chorusOn), true },
    { "409", "Chorus Mod",              "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, chorusMod) },
    { "408", "Chorus Frequency",        "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, chorusFrequency) },
    { "410", "Chorus Mix",              "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, chorusMix) },
    { "203", "Reverb Enable",           "",    0.0f,  1.0f, 0.0f, none, offsetof (MInstrumentParams, reverbOn), true },
    { "411", "Reverb Size",             "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, reverbSize) },
    { "412", "Reverb Damping",          "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, reverbDamping) },
    { "413", "Reverb Width",            "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, reverbWidth) },
    { "414", "Reverb Mix",              "",    0.0f,  1.0f, 0.0f, 1.0f, offsetof (MInstrumentParams, reverbMix) },
};

// Ids and names here are only the tails: the group's prefix is added where the rows are compared.
const Expected groupFields[] = {
    { "100", "Gain",    "dB",       -60.0f, 6.0f,  0.0f, 1.0f, offsetof (MGroupParams, gainDb) },
    { "106", "Pan",     "",         -1.0f,  1.0f,  0.0f, 1.0f, offsetof (MGroupParams, pan) },
    { "107", "Tune",    "semitone", -12.0f, 12.0f, 0.0f, 1.0f, offsetof (MGroupParams, transpose) },
    { "101", "Attack",  "",          0.0f,  2.0f,  1.0f, 1.0f, offsetof (MGroupParams, attackScale) },
    { "102", "Decay",   "",          0.0f,  2.0f,  1.0f, 1.0f, offsetof (MGroupParams, decayScale) },
    { "103", "Sustain", "",          0.0f,  2.0f,  1.0f, 1.0f, offsetof (MGroupParams, sustainScale) },
    { "104", "Release", "",          0.0f,  2.0f,  1.0f, 1.0f, offsetof (MGroupParams, releaseScale) },
};
// clang-format on

struct HostParameters : public ::testing::Test
{
    // Takes a host index and gives the ranged type, since the id, the range and convertFrom0to1
    // are not on the base class that getParameters() hands out.
    juce::RangedAudioParameter& at (int index)
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (plugin.getParameters()[index]);
    }

    /** The byte offsets where the block differs from before. */
    template <typename Block>
    static std::vector<size_t> changedBytes (const Block& before, const Block& after)
    {
        // Compares bytes, not fields, so a write to any neighbour shows up too. One float may
        // yield fewer than four offsets: going from 0.0f to 0.5f alters a single byte. Callers
        // hence check that the list is not empty and that each offset lies inside the field, not
        // that there are four.
        std::vector<size_t> changed;
        const auto* a = reinterpret_cast<const unsigned char*> (&before);
        const auto* b = reinterpret_cast<const unsigned char*> (&after);
        for (size_t i = 0; i < sizeof (Block); ++i)
            if (a[i] != b[i])
                changed.push_back (i);
        return changed;
    }

    // Declared before the plug-in, so the settings are isolated before its constructor runs and
    // stay so until its destructor has ended.
    qsptest::IsolatedSettings settings;
    CQSP plugin;
};

// Id and name come separately from the row because group parameters carry a prefix; everything
// else is read from the row. It expects a freshly made plug-in, as the current value must still
// equal the default.
void expectIdentity (juce::RangedAudioParameter& parameter, const Expected& e, const juce::String& id,
                     const juce::String& name)
{
    SCOPED_TRACE (name.toStdString());
    EXPECT_EQ (parameter.getParameterID(), id);
    EXPECT_EQ (parameter.getVersionHint(), 0);
    EXPECT_EQ (parameter.getName (100), name);
    EXPECT_EQ (parameter.getLabel(), e.unit);
    EXPECT_TRUE (parameter.isAutomatable());
    EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);
    const auto& range = parameter.getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, e.min);
    EXPECT_FLOAT_EQ (range.end, e.max);
    // getDefaultValue() and getValue() are scaled 0 to 1, while the tables hold real units. Gain's
    // 0 dB in -60 to 6 is about 0.909 there, and the conversion brings it back to 0.
    EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), e.defaultValue);
    EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), e.defaultValue);
    if (! e.isBool)
    {
        EXPECT_EQ (range.interval, 0.0f);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
    }
    // Checks both directions: an on/off row must be a bool parameter, and a float row must not be
    // one.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr, e.isBool);
}
} // namespace

TEST_F (HostParameters, AreNinetyThreeInHostOrderWithTheirIdsNamesUnitsRangesAndDefaults)
{
    // Stops the test on a wrong count, because at() dereferences whatever it finds at the index.
    ASSERT_EQ (plugin.getParameters().size(), 93);
    for (int i = 0; i < 23; ++i)
        expectIdentity (at (i), instrumentAndEffects[i], instrumentAndEffects[i].id, instrumentAndEffects[i].name);

    // The id counts groups from 0 and the name from 1. For k = 10 and position 6 the index is 23 +
    // 63 + 6 = 92, the id "9 104" and the name "Group 10 Release".
    for (int k = 1; k <= 10; ++k)
        for (int position = 0; position < 7; ++position)
        {
            const auto& e = groupFields[position];
            expectIdentity (at (23 + 7 * (k - 1) + position), e, juce::String (k - 1) + " " + e.id,
                            "Group " + juce::String (k) + " " + e.name);
        }

    // Literal values at both ends of the group range, so that a slip in the loop's own arithmetic
    // or prefixes cannot go unnoticed.
    EXPECT_EQ (at (23).getParameterID(), "0 100");
    EXPECT_EQ (at (92).getParameterID(), "9 104");
    EXPECT_EQ (at (92).getName (100), "Group 10 Release");
}

TEST_F (HostParameters, SitInTheGroupTreeWithItsIdsAndNames)
{
    // Passing false keeps to direct children here and below, so each level of the tree is counted
    // by itself.
    const auto top = plugin.getParameterTree().getSubgroups (false);
    ASSERT_EQ (top.size(), 3);
    const std::pair<const char*, const char*> expectedTop[] = {
        { "instrument", "Instrument Parameters" }, { "fxs", "Effect Parameters" }, { "groups", "Group Parameters" }
    };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (top[i]->getID(), expectedTop[i].first);
        EXPECT_EQ (top[i]->getName(), expectedTop[i].second);
        EXPECT_EQ (top[i]->getSeparator(), "-");
    }
    // The first six rows of the table; the other 17 belong to the effects.
    EXPECT_EQ (top[0]->getParameters (false).size(), 6);

    const auto effects = top[1]->getSubgroups (false);
    ASSERT_EQ (effects.size(), 4);
    const std::pair<const char*, const char*> expectedEffects[] = { { "dist", "Distortion Parameters" },
                                                                     { "delay", "Delay Parameters" },
                                                                     { "chorus", "Chorus Parameters" },
                                                                     { "reverb", "Reverb Parameters" } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (effects[i]->getID(), expectedEffects[i].first);
        EXPECT_EQ (effects[i]->getName(), expectedEffects[i].second);
    }

    const auto groups = top[2]->getSubgroups (false);
    ASSERT_EQ (groups.size(), 10);
    // The trailing space belongs to the id, and gives the name its two spaces. Both are compared
    // exactly.
    EXPECT_EQ (groups[0]->getID(), "Group 1 ");
    EXPECT_EQ (groups[0]->getName(), "Group 1  Parameters");
    EXPECT_EQ (groups[9]->getID(), "Group 10 ");
    EXPECT_EQ (groups[9]->getName(), "Group 10  Parameters");
    EXPECT_EQ (groups[9]->getParameters (false).size(), 7);
}

TEST_F (HostParameters, EachWritesItsOwnFieldOnly)
{
    // Values set in earlier passes stay set, so the copy for comparison is taken afresh in every
    // pass.
    for (int i = 0; i < 23; ++i)
    {
        const auto& e = instrumentAndEffects[i];
        SCOPED_TRACE (e.name);
        const auto before = plugin.instrument.parameters();
        // No default in this table sits at 0.37 of its range and all the switches start off, so
        // each write has to change something.
        at (i).setValue (e.isBool ? 1.0f : 0.37f);
        const auto changed = changedBytes (before, plugin.instrument.parameters());
        // With no changed bytes the loop below would check nothing and pass.
        ASSERT_FALSE (changed.empty());
        for (auto offset : changed)
            EXPECT_TRUE (offset >= e.offset && offset < e.offset + 4) << offset;
    }
}

// The index serves both as host index and as row of the first table, so it must stay below 23. The
// host value is scaled 0 to 1; the written one is what the field should then hold, in the
// parameter's own range.
struct ValueCase
{
    int index;
    float hostValue;
    float written;
};

TEST_F (HostParameters, WriteTheValueInTheirRangeUnchanged)
{
    // Without skew the result is linear: Gain at 0.5 gives -60 + 0.5 * 66 = -27. A skew of 0.2
    // raises the host value to the power 1 / 0.2, so 0.5 becomes 0.5^5 = 0.03125. Switches turn on
    // from 0.5 upwards, and 1.7 is cut to 1 before scaling, which gives 6.
    const ValueCase cases[] = {
        { 0, 0.5f, -27.0f },     // Gain
        { 3, 0.5f, 0.03125f },   // Filter Cutoff Frequency, skew 0.2
        { 2, 0.5f, 0.03125f },   // Glide Time: 0 to 1 into a field read as milliseconds
        { 4, 1.0f, 20.0f },      // LFO Rate
        { 11, 0.25f, 2.0f },     // Delay Time
        { 18, 0.49f, 0.0f },     // Reverb Enable
        { 18, 0.5f, 1.0f },
        { 0, 1.7f, 6.0f },       // clamped by the framework
    };
    for (const auto& c : cases)
    {
        at (c.index).setValue (c.hostValue);
        float stored;
        const auto offset = instrumentAndEffects[c.index].offset;
        if (instrumentAndEffects[c.index].isBool)
        {
            // A switch is stored as an integer. Its 1 read as a float would be about 1.4e-45 and
            // look like 0.
            int32_t flag;
            std::memcpy (&flag, reinterpret_cast<const char*> (&plugin.instrument.parameters()) + offset, 4);
            stored = (float) flag;
        }
        else
        {
            std::memcpy (&stored, reinterpret_cast<const char*> (&plugin.instrument.parameters()) + offset, 4);
        }
        EXPECT_NEAR (stored, c.written, 1.0e-5f) << instrumentAndEffects[c.index].name << " at " << c.hostValue;
    }
}

TEST_F (HostParameters, ReachTheEngineThroughTheAudioThread)
{
    plugin.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (32, 256);
    juce::MidiBuffer midi;
    // A first block is rendered with Gain at its default, so the target read next comes from a
    // finished render.
    plugin.processBlock (block, midi);
    const float gainBefore = testAccess (plugin.instrument).masterGainTarget();

    // The write alone must leave the engine's target as it was; only the next processBlock may
    // move it, to 10^(-60 / 20) = 0.001.
    at (0).setValue (0.0f); // -60 dB
    EXPECT_EQ (testAccess (plugin.instrument).masterGainTarget(), gainBefore) << "derived state is the audio thread's";
    plugin.processBlock (block, midi);
    EXPECT_NEAR (testAccess (plugin.instrument).masterGainTarget(), 0.001f, 1.0e-6f);
}

TEST_F (HostParameters, OfAGroupWriteThatGroupWhenItExistsAndNothingOtherwise)
{
    auto& instrument = plugin.instrument;
    // A new instrument already has one group, so two more make the three asserted below.
    instrument.addGroup ("second");
    instrument.addGroup ("third");
    ASSERT_EQ (instrument.groupCount(), 3);

    for (int position = 0; position < 7; ++position)
    {
        const auto& e = groupFields[position];
        SCOPED_TRACE (e.name);
        const auto before = instrument.groupAt (1)->params;
        // Cleared in every pass, so that finding it set afterwards proves this very write marked
        // the group.
        instrument.groupAt (1)->samplesDirty = false;
        auto& parameter = at (23 + 7 + position); // group 2
        // 0.75 differs from every group default: Gain's lies at about 0.909 of its range and the
        // others at 0.5.
        parameter.setValue (0.75f);
        const auto changed = changedBytes (before, instrument.groupAt (1)->params);
        ASSERT_FALSE (changed.empty());
        for (auto offset : changed)
            EXPECT_TRUE (offset >= e.offset && offset < e.offset + 4) << offset;
        float stored;
        std::memcpy (&stored, reinterpret_cast<const char*> (&instrument.groupAt (1)->params) + e.offset, 4);
        EXPECT_FLOAT_EQ (stored, parameter.convertFrom0to1 (0.75f));
        EXPECT_TRUE (instrument.groupAt (1)->samplesDirty) << "the audio thread recomputes the samples";
    }

    // Group 4 does not exist: its pan goes nowhere, now or when a fourth group comes.
    const auto untouched = [&] { std::vector<MGroupParams> all; for (auto& g : testAccess (instrument).groups()) all.push_back (g->params); return all; };
    const auto before = untouched();
    // Index 45, the pan of group 4. The host value 0 means -1, hard to one side, which differs
    // from the default 0 and would show if it were written or kept for later.
    at (23 + 7 * 3 + 1).setValue (0.0f);
    const auto after = untouched();
    for (size_t g = 0; g < before.size(); ++g)
        EXPECT_TRUE (changedBytes (before[g], after[g]).empty()) << g;
    // The new group must start at the default pan, not at the -1 sent before it existed.
    EXPECT_FLOAT_EQ (instrument.addGroup ("fourth")->params.pan, 0.0f);
}

TEST (HostParameterIds, InTheLv2BuildAreDistinctNamesInItsMetadata)
{
    qsptest::IsolatedSettings settings;
    // Has to be set before the constructor, where the processor takes its wrapper type, and is put
    // back straight afterwards so that later plug-ins in this process are not made as LV2.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    CQSP plugin;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // Duplicates are dropped on adding, so a full 93 entries proves the ids distinct, and each
    // keeps its host index.
    juce::StringArray ids;
    for (auto* parameter : plugin.getParameters())
        ids.addIfNotAlreadyThere (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID());
    ASSERT_EQ (ids.size(), 93);
    // Compared with the other builds, a "p" goes in front and the space becomes an underscore: "0
    // 100" turns into "p0_100". LV2 symbols allow only letters, digits and underscores and may not
    // begin with a digit.
    EXPECT_EQ (ids[0], "p2");
    EXPECT_EQ (ids[23], "p0_100");
    EXPECT_EQ (ids[92], "p9_104");
    for (const auto& id : ids)
        EXPECT_TRUE (id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") && ! juce::CharacterFunctions::isDigit (id[0])) << id;
}
