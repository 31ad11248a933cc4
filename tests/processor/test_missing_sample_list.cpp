// The samples a loaded instrument could not open, as the processor shows them, and
// the missing-sample question a host rendering offline without an editor never gets.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace qsptest;

namespace
{
// Each test writes an instrument whose later samples have no file, loads it under a new name, and
// compares what the processor recorded with the number left out.
struct MissingSampleList : public ::testing::Test
{
    MissingSampleList() { plugin.dialogs = &dialogs; }

    /** An instrument with one present sample and then `missing` absent ones. */
    std::string instrumentMissing (int missing)
    {
        // The instrument is written to the same i.qse each time, so callers move it to a name of
        // its own before loading. The one present sample shows that missing ones do not take the
        // others with them.
        folder.write ("present.wav", makeWav (WavSpec (16, 1, sineSamples (64, 1, 0.01))));
        auto instrument = smallInstrument (false);
        auto group = qse::newGroup ("G");
        group.samples.push_back (namedSample ("present.wav", 64));
        // The files are named gone0.wav, gone1.wav and so on in group order, which is the order
        // the information box is expected to list them in. With 0 missing, only present.wav
        // remains.
        for (int i = 0; i < missing; ++i)
            group.samples.push_back (namedSample ("gone" + std::to_string (i) + ".wav", 64));
        instrument.groups.push_back (std::move (group));
        return writeQse (folder.pathOf ("i.qse"), instrument);
    }

    // A load counts as successful even with samples missing. A failed ASSERT leaves only this
    // helper, so the calling test still runs its own checks.
    void load (const std::string& file)
    {
        plugin.loadInstrument (-1, juce::String::fromUTF8 (file.c_str()), {}, false);
        ASSERT_TRUE (waitForLoads (plugin));
        ASSERT_TRUE (plugin.lastLoadSucceeded.load());
    }

    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    // Declared after dialogs and so destroyed before it, because the plug-in holds a plain pointer
    // to them.
    CQSP plugin;
};
} // namespace

TEST_F (MissingSampleList, TheInformationBoxListsTheSamplesNotFound)
{
    struct Case
    {
        int missing;
        int listed;
        const char* tail;
    };
    const Case cases[] = { { 0, 0, "" }, { 1, 1, "" }, { 10, 10, "" }, { 12, 10, "\n... and 2 more" } };
    const juce::String versions = "Vendor: Orvane Studio-VST\nEngine Version: 21001\nPlayer Version: 2.10.1";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.missing);
        // Each load gets a path of its own: the same path again would not reload.
        const auto file = instrumentMissing (c.missing);
        const auto renamed = folder.pathOf ("i" + std::to_string (c.missing) + ".qse");
        std::filesystem::rename (std::filesystem::u8path (file), std::filesystem::u8path (renamed));
        load (renamed);

        EXPECT_EQ (plugin.instrument.missingSamples().count(), (size_t) c.missing);
        juce::String expected = versions;
        if (c.missing > 0)
            expected << "\n\nSamples not found: " << c.missing;
        for (int i = 0; i < c.listed; ++i)
            expected << "\n" << juce::String::fromUTF8 (folder.pathOf ("gone" + std::to_string (i) + ".wav").c_str());
        expected << c.tail;
        EXPECT_EQ (plugin.instrumentInfoText(), expected);
    }
}

TEST_F (MissingSampleList, AnOfflineHostWithoutEditorIsNotAsked)
{
    struct Case
    {
        const char* what;
        bool offline;
        size_t questions;
    };
    const Case cases[] = {
        { "live: asked until three answers gave nothing", false, 3 },
        { "offline without an editor: never asked", true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs.folderQuestions.clear();
        plugin.setNonRealtime (c.offline);
        const auto file = instrumentMissing (5);
        const auto renamed = folder.pathOf (std::string ("offline-") + (c.offline ? "yes" : "no") + ".qse");
        std::filesystem::rename (std::filesystem::u8path (file), std::filesystem::u8path (renamed));
        load (renamed);

        EXPECT_EQ (dialogs.folderQuestions.size(), c.questions);
        EXPECT_EQ (plugin.instrument.missingSamples().count(), 5u) << "the load goes on without them";
        EXPECT_EQ (plugin.instrument.groupAt (0)->sampleCount(), 1);
    }
}
