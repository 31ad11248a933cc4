// The state blob: its bytes, what a restore puts back into the engine and what it
// leaves alone, and restores that race loads.
#include "ProcessorTestSupport.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

#include "engine/MParameterFields.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace qsptest;

namespace
{
constexpr size_t paramsBytes = sizeof (MInstrumentParams);
constexpr size_t groupBytes = sizeof (MGroupParams);

struct State : public ::testing::Test
{
    // The constructor itself may start loading from the library folder in the settings, so a test
    // that needs a library must store that folder before calling this.
    std::unique_ptr<CQSP> makePlugin()
    {
        auto plugin = std::make_unique<CQSP>();
        plugin->dialogs = &dialogs;
        plugin->prepareToPlay (44100.0, 256);
        return plugin;
    }

    juce::String write (const std::string& relativePath, const qse::InstrumentEntry& instrument)
    {
        return juce::String::fromUTF8 (writeQse (folder.pathOf (relativePath), instrument).c_str());
    }

    // An ASSERT here leaves only this helper, not the calling test, which carries on with its own
    // checks.
    static void load (CQSP& plugin, const juce::String& path)
    {
        plugin.loadInstrument (-1, path, {}, false);
        ASSERT_TRUE (waitForLoads (plugin));
        ASSERT_TRUE (plugin.lastLoadSucceeded) << path;
    }

    // Waits for the load but does not require it to succeed, because some tests restore a state
    // whose instrument cannot be loaded.
    static void restore (CQSP& plugin, const juce::MemoryBlock& state)
    {
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (waitForLoads (plugin));
        renderBlock (plugin); // the audio thread takes over the group changes
    }

    static void renderBlock (CQSP& plugin)
    {
        juce::AudioBuffer<float> block (32, 256);
        juce::MidiBuffer midi;
        plugin.processBlock (block, midi);
    }

    static std::vector<int> activeIndices (const MInstrument& instrument)
    {
        std::vector<int> indices;
        for (const auto* group : testAccess (instrument).activeGroups())
            for (int i = 0; i < instrument.groupCount(); ++i)
                if (instrument.groupAt (i) == group)
                    indices.push_back (i);
        return indices;
    }

    /** A plug-in that has loaded the instrument and had its settings changed. */
    std::unique_ptr<CQSP> changedPlugin (const juce::String& path)
    {
        auto plugin = makePlugin();
        load (*plugin, path);
        auto& instrument = plugin->instrument;
        plugin->getParameters()[0]->setValue (0.25f);  // Gain
        plugin->getParameters()[18]->setValue (1.0f);  // Reverb Enable
        instrument.parameters().interpolation = 0;           // as the player panel would
        instrument.parameters().filterType = 2;
        if (instrument.groupCount() >= 3)
        {
            plugin->getParameters()[23 + 7 * 2 + 2]->setValue (0.9f); // Group 3 Tune
            instrument.deactivateGroup (instrument.groupAt (0));
            instrument.activateGroup (instrument.groupAt (2));
            instrument.setCurrentGroup (2);
        }
        return plugin;
    }

    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
};

/** The state with its path replaced. */
juce::MemoryBlock stateBlobWithPath (const juce::MemoryBlock& state, const juce::String& path)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto pathBytes = std::strlen (bytes) + 1;
    juce::MemoryBlock result (path.toRawUTF8(), (size_t) path.getNumBytesAsUTF8() + 1);
    result.append (bytes + pathBytes, state.getSize() - pathBytes);
    return result;
}

// Copies the parameter block out instead of casting a pointer to it: it follows a path of any
// length, so its address need not be aligned for the struct.
MInstrumentParams paramsIn (const juce::MemoryBlock& state)
{
    MInstrumentParams params;
    const auto pathBytes = std::strlen (static_cast<const char*> (state.getData())) + 1;
    std::memcpy (&params, static_cast<const char*> (state.getData()) + pathBytes, paramsBytes);
    return params;
}

// Compares bits, not values: two identical not-a-number fields count as equal, and padding bytes
// count too.
bool sameBytes (const void* a, const void* b, size_t size)
{
    return std::memcmp (a, b, size) == 0;
}
} // namespace

TEST_F (State, HoldsThePathTheBlocksTheCurrentGroupAndEveryGroupByteForByte)
{
    const auto path = write ("lib/three.qse", groupedInstrument ("Three", 3));
    auto plugin = changedPlugin (path);
    const auto& instrument = plugin->instrument;

    const auto state = stateOf (*plugin);
    const auto n = (size_t) path.getNumBytesAsUTF8() + 1;
    ASSERT_EQ (state.getSize(), n + 600 + 3 * groupBytes);
    const auto* bytes = static_cast<const char*> (state.getData());
    EXPECT_EQ (juce::String::fromUTF8 (bytes), path);
    EXPECT_EQ (bytes[n - 1], 0);
    EXPECT_TRUE (sameBytes (bytes + n, &instrument.parameters(), paramsBytes));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + n + 592), 3u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + n + 596), 2u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (sameBytes (bytes + n + 600 + groupBytes * (size_t) i, &instrument.groupAt (i)->params, groupBytes)) << i;
}

TEST_F (State, WithoutAnInstrumentStartsWithAZeroByteAndRestoresToNothing)
{
    auto plugin = makePlugin();
    const auto state = stateOf (*plugin);
    ASSERT_EQ (state.getSize(), 1 + 600 + groupBytes);
    EXPECT_EQ (static_cast<const char*> (state.getData())[0], 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (state.getData()) + 597), 0u) << "current group 0";

    auto fresh = makePlugin();
    const auto before = fresh->instrument.parameters();
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (fresh->loaderPool.getNumJobs(), 0);
    EXPECT_TRUE (fresh->requestedInstrumentPath.isEmpty());
    EXPECT_TRUE (sameBytes (&before, &fresh->instrument.parameters(), paramsBytes));
}

TEST_F (State, CutsALongPathAtACharacterBoundaryAndFailsToRestoreIt)
{
    auto plugin = makePlugin();
    juce::String longPath ("/");
    // Each round adds 6 bytes, two of the characters taking 2 bytes each. From 1 byte the path
    // grows to 1 + 834 * 6 = 5005, well past the length a state keeps.
    while (longPath.getNumBytesAsUTF8() < 5000)
        longPath += juce::String::fromUTF8 ("\xC3\xA9t\xC3\xA9/");
    // Set directly, without a load, because only the writing of the path is under test here.
    plugin->currentInstrumentPath = longPath;

    const auto state = stateOf (*plugin);
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto n = std::strlen (bytes);
    // At most 4095 bytes stay before the zero byte. A two-byte character that would straddle that
    // limit is dropped whole, which leaves 4094.
    EXPECT_GE (n, 4094u);
    EXPECT_LE (n, 4095u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (bytes, (int) n));
    EXPECT_TRUE (longPath.startsWith (juce::String::fromUTF8 (bytes)));
    EXPECT_EQ (state.getSize(), n + 1 + 600 + groupBytes);

    auto fresh = makePlugin();
    restore (*fresh, state);
    // The shortened path names no file, so the load fails and no path is taken over.
    EXPECT_FALSE (fresh->lastLoadSucceeded);
    EXPECT_TRUE (fresh->getCurrentInstrumentPath().isEmpty());
}

TEST_F (State, RestoresTheInstrumentItsSettingsAndItsGroupsIntoAFreshInstance)
{
    const auto path = write ("lib/four.qse", groupedInstrument ("Four", 4, { true, true, false, false }));
    auto original = changedPlugin (path);
    const auto state = stateOf (*original);

    auto fresh = makePlugin();
    restore (*fresh, state);
    const auto& instrument = fresh->instrument;
    EXPECT_EQ (fresh->getCurrentInstrumentPath(), path);
    EXPECT_TRUE (sameBytes (&instrument.parameters(), &original->instrument.parameters(), paramsBytes));
    ASSERT_EQ (instrument.groupCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (sameBytes (&instrument.groupAt (i)->params, &original->instrument.groupAt (i)->params, groupBytes)) << i;
    EXPECT_EQ (activeIndices (instrument), (std::vector<int> { 1, 2 })) << "the saved groups, not the file's";
    EXPECT_EQ (instrument.currentGroupIndex(), 2);

    // The host's Gain parameter shows the restored gain, not its default.
    ASSERT_NE (original->instrument.parameters().gainDb, 0.0f);
    EXPECT_FLOAT_EQ (fresh->getParameters()[0]->getValue(), (original->instrument.parameters().gainDb + 60.0f) / 66.0f);
    EXPECT_EQ (stateOf (*fresh), state);
}

TEST_F (State, OfTheRequestedInstrumentAppliesOnlyItsEnginePart)
{
    const auto path = write ("lib/four.qse", groupedInstrument ("Four", 4));
    auto saved = changedPlugin (path);
    const auto state = stateOf (*saved);

    auto plugin = makePlugin();
    load (*plugin, path);
    const auto* firstGroup = plugin->instrument.groupAt (0);
    restore (*plugin, state);
    EXPECT_EQ (plugin->instrument.groupAt (0), firstGroup) << "not reloaded";
    EXPECT_EQ (plugin->instrument.parameters().gainDb, saved->instrument.parameters().gainDb);
    EXPECT_EQ (activeIndices (plugin->instrument), (std::vector<int> { 1, 2, 3 }));
}

TEST_F (State, NeverTakesTheFileSettingsFromTheBlob)
{
    auto file = groupedInstrument ("Settings", 1);
    auto& p = file.params;
    p.panelColour = 0xFF102030;
    p.clipOutput = 1;
    p.reverbSend = 0.25f;
    p.unused88[1] = 7;
    p.reserved[10] = 9;
    const auto path = write ("lib/settings.qse", file);
    auto plugin = makePlugin();
    load (*plugin, path);
    const auto fromFile = plugin->instrument.parameters();

    // A blob whose every byte differs from the file's.
    auto state = stateOf (*plugin);
    auto* blobParams = static_cast<unsigned char*> (state.getData()) + path.getNumBytesAsUTF8() + 1;
    for (size_t i = 0; i < paramsBytes; ++i)
        blobParams[i] = (unsigned char) ~blobParams[i];
    const auto saved = paramsIn (state);

    auto fresh = makePlugin();
    restore (*fresh, state);
    const auto& restored = fresh->instrument.parameters();
    const std::pair<size_t, size_t> fromBlob[] = { { 32, 76 }, { 80, 88 }, { 92, 100 }, { 108, 192 } };
    for (const auto& field : MParameterFields::instrument)
    {
        bool restoredField = false;
        for (auto [begin, end] : fromBlob)
            restoredField = restoredField || (field.offset >= begin && field.offset < end);
        // A number saved as infinity or not-a-number is refused like a file setting.
        if (restoredField && field.type == MFieldType::f32)
            restoredField = std::isfinite ((float) MParameterFields::load (&saved, field));
        const auto* expected = reinterpret_cast<const unsigned char*> (restoredField ? &saved : &fromFile);
        EXPECT_TRUE (sameBytes (reinterpret_cast<const unsigned char*> (&restored) + field.offset,
                                expected + field.offset, field.size)) << field.name;
    }
}

TEST_F (State, KeepsTheLoadedValueOfAnySettingSavedAsANonFiniteNumber)
{
    const auto path = write ("lib/two.qse", groupedInstrument ("Two", 2));
    auto plugin = makePlugin();
    load (*plugin, path);
    const auto loaded = plugin->instrument.parameters();
    const auto loadedGroup = plugin->instrument.groupAt (1)->params;

    auto state = stateOf (*changedPlugin (path));
    auto* bytes = static_cast<char*> (state.getData()) + path.getNumBytesAsUTF8() + 1;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    std::memcpy (bytes + offsetof (MInstrumentParams, pan), &notANumber, 4);
    std::memcpy (bytes + offsetof (MInstrumentParams, lfoRateHz), &infinity, 4);
    auto* group = bytes + 600 + groupBytes;
    for (auto offset : { offsetof (MGroupParams, gainDb), offsetof (MGroupParams, pan), offsetof (MGroupParams, transpose) })
        std::memcpy (group + offset, &notANumber, 4);
    const float savedAttack = 1.75f;
    std::memcpy (group + offsetof (MGroupParams, attackScale), &savedAttack, 4);

    restore (*plugin, state);
    const auto& params = plugin->instrument.parameters();
    const auto& restoredGroup = plugin->instrument.groupAt (1)->params;
    EXPECT_EQ (params.pan, loaded.pan);
    EXPECT_EQ (params.lfoRateHz, loaded.lfoRateHz);
    EXPECT_NE (params.gainDb, loaded.gainDb) << "the other settings are restored";
    EXPECT_EQ (restoredGroup.gainDb, loadedGroup.gainDb);
    EXPECT_EQ (restoredGroup.pan, loadedGroup.pan);
    EXPECT_EQ (restoredGroup.transpose, loadedGroup.transpose);
    EXPECT_EQ (restoredGroup.attackScale, savedAttack);

    juce::AudioBuffer<float> block (32, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    plugin->processBlock (block, midi);
    plugin->processBlock (block, midi);
    for (int n = 0; n < block.getNumSamples(); ++n)
        ASSERT_TRUE (std::isfinite (block.getSample (0, n)));
}

TEST_F (State, OfThreeGroupsOnAFileWithFourRestoresTheInstrumentFieldsOnly)
{
    const auto path = write ("lib/grows.qse", groupedInstrument ("Grows", 3));
    auto saved = changedPlugin (path);
    const auto state = stateOf (*saved);

    write ("lib/grows.qse", groupedInstrument ("Grows", 4, { false, true, false, true }));
    auto asFileMakesIt = makePlugin();
    load (*asFileMakesIt, path);

    auto fresh = makePlugin();
    restore (*fresh, state);
    EXPECT_EQ (fresh->instrument.parameters().gainDb, saved->instrument.parameters().gainDb);
    ASSERT_EQ (fresh->instrument.groupCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (sameBytes (&fresh->instrument.groupAt (i)->params, &asFileMakesIt->instrument.groupAt (i)->params, groupBytes)) << i;
    EXPECT_EQ (activeIndices (fresh->instrument), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (fresh->instrument.currentGroupIndex(), 0);
}

TEST_F (State, SavedWhileARestoresLoadWaitsDescribesTheRestoredInstrumentAndItWins)
{
    // The library's first instrument keeps the loading thread busy with a question
    // while the host restores another instrument into the new plug-in.
    auto asking = smallInstrument (false);
    auto group = qse::newGroup ("only");
    group.samples.push_back (namedSample ("Nowhere/missing.wav"));
    asking.groups.push_back (std::move (group));
    write ("lib/first.qse", asking);
    const auto restoredPath = write ("elsewhere/restored.qse", groupedInstrument ("Restored", 3));
    const auto state = stateOf (*changedPlugin (restoredPath));

    settings.store ("Orvane Studio-VST:KELDA-TRACE-V.01.instruments", juce::String::fromUTF8 (folder.pathOf ("lib").c_str()));
    dialogs.holdFolderQuestions = true;
    auto plugin = makePlugin();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! dialogs.pendingFolderReplies.empty(); }));

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (stateOf (*plugin), state) << "the project keeps the instrument it is restoring";

    dialogs.pendingFolderReplies.front() ({});
    ASSERT_TRUE (waitForLoads (*plugin));
    renderBlock (*plugin);
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), restoredPath);
    EXPECT_EQ (plugin->instrument.name(), "Restored");
    EXPECT_EQ (stateOf (*plugin), state);
}

TEST_F (State, RestoredOntoTheInstrumentTheConstructorIsLoadingKeepsItsSettings)
{
    const auto path = write ("lib/first.qse", groupedInstrument ("First", 3));
    const auto state = stateOf (*changedPlugin (path));
    settings.store ("Orvane Studio-VST:KELDA-TRACE-V.01.instruments", juce::String::fromUTF8 (folder.pathOf ("lib").c_str()));

    auto plugin = makePlugin();
    // No wait comes between construction and this call, so the constructor's load of the same path
    // may still be running. The next line saves at once and must already see the restored
    // settings.
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (stateOf (*plugin), state);
    restore (*plugin, state);
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), path);
    EXPECT_EQ (stateOf (*plugin), state);
}

TEST_F (State, OfAnInstrumentThatFailsToLoadIsKeptForTheNextSave)
{
    const auto path = write ("lib/gone.qse", groupedInstrument ("Gone", 1));
    const auto state = stateOf (*changedPlugin (path));
    juce::File (path).deleteFile();

    auto plugin = makePlugin();
    restore (*plugin, state);
    EXPECT_FALSE (plugin->lastLoadSucceeded);
    // Though nothing was loaded, the plug-in hands back the state it was given, byte for byte.
    EXPECT_EQ (stateOf (*plugin), state) << "saving the project again must not lose its instrument";

    const auto other = write ("lib/other.qse", groupedInstrument ("Other", 1));
    load (*plugin, other);
    // A later successful load replaces the kept state, so the next save starts with the new path.
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (stateOf (*plugin).getData())), other);
}

TEST_F (State, HostileBlobsFailCleanly)
{
    const auto path = write ("lib/one.qse", groupedInstrument ("One", 2));
    auto plugin = makePlugin();
    load (*plugin, path);
    const auto good = stateOf (*plugin);
    const auto before = plugin->instrument.parameters();

    std::vector<juce::MemoryBlock> blobs;
    blobs.emplace_back (path.toRawUTF8(), (size_t) path.getNumBytesAsUTF8()); // no zero byte at all
    for (size_t cut : { (size_t) 1, paramsBytes - 1, paramsBytes + 3, paramsBytes + 7, 600 + groupBytes })
        blobs.emplace_back (good.getData(), (size_t) path.getNumBytesAsUTF8() + 1 + cut);
    auto hugeCount = good;
    static_cast<char*> (hugeCount.getData())[path.getNumBytesAsUTF8() + 1 + 592 + 3] = 0x7F;
    blobs.push_back (hugeCount);
    const char invalidUtf8[] = { '/', '\xC3', '\x28', 0, 1, 2 };
    blobs.emplace_back (invalidUtf8, sizeof (invalidUtf8));

    for (const auto& blob : blobs)
    {
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_TRUE (waitForLoads (*plugin));
    }
    plugin->setStateInformation (nullptr, 10);
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), path);
    EXPECT_EQ (plugin->instrument.groupCount(), 2);
    EXPECT_TRUE (sameBytes (&before, &plugin->instrument.parameters(), paramsBytes));
}

TEST_F (State, AHostWritingBackTheProgramItReadDuringARestoreKeepsTheRestoredInstrument)
{
    // VST3 wrappers read the program while a state is set and write it back a
    // moment later, by which time the restore's load may have ended.
    write ("lib/a.qse", groupedInstrument ("A", 1));
    auto asking = smallInstrument (false);
    auto group = qse::newGroup ("only");
    group.samples.push_back (namedSample ("Nowhere/missing.wav"));
    asking.groups.push_back (std::move (group));
    const auto restoredPath = write ("lib/b.qse", asking);
    settings.store ("Orvane Studio-VST:KELDA-TRACE-V.01.instruments", juce::String::fromUTF8 (folder.pathOf ("lib").c_str()));

    auto plugin = makePlugin();
    ASSERT_TRUE (waitForLoads (*plugin));
    auto state = stateOf (*plugin);
    // Pairs the loaded instrument's settings with the other file's path, so the restore has to
    // load that file.
    state = stateBlobWithPath (state, restoredPath);

    // Holding the question keeps the restore's load open, so the program is read while the restore
    // is still under way.
    dialogs.holdFolderQuestions = true;
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    const int programReadByTheHost = plugin->getCurrentProgram();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! dialogs.pendingFolderReplies.empty(); }));
    dialogs.pendingFolderReplies.front() ({});
    ASSERT_TRUE (waitForLoads (*plugin));

    // Selecting a program normally loads it. The number read during the restore must therefore
    // already stand for the restored instrument, or this call would replace it.
    plugin->setCurrentProgram (programReadByTheHost);
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), restoredPath);
}
