// Loading instrument files: header checks, groups and activation, embedded records
// shared by name, referenced WAV files, missing samples, progress and cancelling,
// the header peek, and the stored settings made active.
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MDSVoice.h"
#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"
#include "engine/MSample.h"
#include "sound/MSoundFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qsptest;

namespace
{
/** The sample's first in-memory 16-bit values. */
std::vector<int16_t> firstValues (const MSample& sample, size_t count)
{
    // The count is cut to what is in memory, so a sample with fewer values gives a shorter vector
    // and a failed comparison instead of a read past the end.
    return std::vector<int16_t> (sample.intData.begin(), sample.intData.begin() + (std::ptrdiff_t) std::min (count, sample.intData.size()));
}

std::string wavOfFrames (const TempFolder& folder, const std::string& name, int frames)
{
    // The name may hold subfolders, as in "Lib/Set/b.wav", and those must exist before the file is
    // written.
    std::filesystem::create_directories (std::filesystem::path (folder.pathOf (name)).parent_path());
    return folder.write (name, makeWav (WavSpec (16, 1, sineSamples (frames, 1, 0.01))));
}

// Describes an instrument without groups: nothing active, no current group and no instrument file
// held open.
void expectCleared (const MInstrument& instrument)
{
    EXPECT_EQ (instrument.groupCount(), 0);
    EXPECT_TRUE (testAccess (instrument).activeGroups().empty());
    EXPECT_EQ (instrument.currentGroup(), nullptr);
    EXPECT_EQ (testAccess (instrument).instrumentFile(), nullptr);
}
} // namespace

// Header ------------------------------------------------------------------------

TEST (InstrumentFileHeader, MagicAndVersionDecideWhetherTheFileLoads)
{
    struct Case
    {
        const char* what;
        int32_t version;
        const char* magic;
        bool loads;
        const char* reason;
    };
    // The reason is compared word for word, so the byte positions and the escaped form of an
    // unprintable byte are part of what callers see. An empty reason goes with each successful
    // load.
    const Case cases[] = {
        { "version 199", 199, "QSE ", false, "version at byte 4: expected 200 or higher, found 199" },
        { "version 200", 200, "QSE ", true, "" },
        { "version 5000", 5000, "QSE ", true, "" },
        { "fourth magic byte not a space", 200, "QSE!", false, "magic at byte 0: expected \"QSE \", found \"QSE!\"" },
        { "first magic byte wrong", 200, "XSE ", false, "magic at byte 0: expected \"QSE \", found \"XSE \"" },
        { "first magic byte unprintable", 200, "\x01SE ", false, "magic at byte 0: expected \"QSE \", found \"\\x01SE \"" },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto description = smallInstrument (false);
        description.version = c.version;
        description.name = "Loaded Name";
        description.groups.push_back (qse::newGroup ("G"));
        // The version goes in through the writer, but the magic is patched into the finished
        // bytes. Exactly four bytes are copied, without the string's terminator, so the version
        // that starts at byte 4 stays intact.
        auto bytes = readBytes (writeQse (folder.pathOf ("i.qse"), description));
        std::memcpy (bytes.data(), c.magic, 4);
        const auto path = folder.write ("i.qse", bytes);

        MInstrument instrument;
        // The earlier name tells whether a refused header touched the texts. The groups behave
        // differently: after a refusal there are none, not even the default group that a new
        // instrument starts with.
        testAccess (instrument).name() = "Before";
        EXPECT_EQ (instrument.load (path), c.loads);
        EXPECT_EQ (instrument.groupCount(), c.loads ? 1 : 0);
        EXPECT_EQ (instrument.name(), c.loads ? "Loaded Name" : "Before");
        EXPECT_EQ (instrument.lastLoadFailure(), c.reason);
    }
}

TEST (InstrumentFileHeader, AFileThatCannotBeOpenedChangesNothing)
{
    TempFolder folder;
    MInstrument instrument;
    // Unlike a bad header, a file that cannot be opened is noticed before anything is cleared, so
    // the default group is still there and still active.
    EXPECT_FALSE (instrument.load (folder.pathOf ("absent.qse")));
    EXPECT_EQ (instrument.lastLoadFailure(), "the file cannot be opened: No such file or directory");
    ASSERT_EQ (instrument.groupCount(), 1);
    EXPECT_EQ (instrument.groupAt (0)->name, "Default Group");
    EXPECT_TRUE (instrument.isGroupActive (instrument.groupAt (0)));
}

TEST (InstrumentFileHeader, TextsImageLayoutAndBlocksAreReadAsStored)
{
    TempFolder folder;
    auto description = smallInstrument (false);
    description.name = "Grand";
    description.vendor = "Maker";
    description.comment = "a comment";
    description.image = { 0x89, 'P', 'N', 'G', 0, 1, 2 };
    description.layout = "<player width=\"10\"/>";
    // The instrument offers nothing here to compare the list with. It is filled, with an empty
    // text in the middle, so that the other fields are shown to be read correctly when a list is
    // present.
    description.list = { "skipped", "", "also skipped" };
    description.params.gainDb = -3.5f;
    // Bytes without a meaning of their own must survive loading too. Values in the unused and
    // reserved areas, one at index 399, show that the block is taken over whole and not field by
    // field.
    description.params.unused88[2] = 0x5A;
    description.params.reserved[399] = 0xA5;
    auto group = qse::newGroup ("Strings");
    group.params.transpose = 2.0f;
    group.params.reserved[0] = 7;
    description.groups.push_back (group);

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
    EXPECT_EQ (instrument.name(), "Grand");
    EXPECT_EQ (instrument.vendor(), "Maker");
    EXPECT_EQ (instrument.comment(), "a comment");
    EXPECT_EQ (instrument.backgroundImage(), description.image);
    EXPECT_EQ (instrument.layoutXml(), description.layout);
    EXPECT_FLOAT_EQ (instrument.parameters().gainDb, -3.5f);
    EXPECT_EQ (instrument.parameters().unused88[2], 0x5A);
    EXPECT_EQ (instrument.parameters().reserved[399], 0xA5);
    ASSERT_EQ (instrument.groupCount(), 1);
    EXPECT_EQ (instrument.groupAt (0)->name, "Strings");
    EXPECT_FLOAT_EQ (instrument.groupAt (0)->params.transpose, 2.0f);
    EXPECT_EQ (instrument.groupAt (0)->params.reserved[0], 7);
}

// The last argument of the peek selects the text: 0 gives the name, 1 the vendor. The result is
// the panel colour with its 32 bits reinterpreted as a signed number, so a colour with a high top
// byte comes back negative.
TEST (InstrumentFileHeader, PeekReadsNameOrVendorAndThePanelColour)
{
    TempFolder folder;
    auto description = smallInstrument (true);
    description.name = "Peeked";
    description.vendor = "Vendor Co";
    description.params.panelColour = 0xFF336699u;
    description.version = 199; // the peek ignores the version
    const auto path = writeQse (folder.pathOf ("i.qse"), description);

    auto shortened = readBytes (path);
    // A file cut short must fail as a whole: the result is 0 and the caller's text stays as it
    // was, even though the name may already have been readable.
    shortened.resize (shortened.size() - 100);
    const auto truncated = folder.write ("short.qse", shortened);
    auto wrongMagic = readBytes (path);
    wrongMagic[3] = '!';
    const auto badMagic = folder.write ("magic.qse", wrongMagic);

    struct Case
    {
        std::string path;
        int which;
        std::string text;
        int32_t colour;
    };
    const Case cases[] = {
        { path, 0, "Peeked", (int32_t) 0xFF336699u },
        { path, 1, "Vendor Co", (int32_t) 0xFF336699u },
        { truncated, 0, "unchanged", 0 },
        { badMagic, 1, "unchanged", 0 },
        { folder.pathOf ("absent.qse"), 0, "unchanged", 0 },
    };

    // The instrument is const because a peek loads nothing into it. One object serves all cases,
    // so no case may depend on an earlier one.
    const MInstrument instrument;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path + " which " + std::to_string (c.which));
        std::string text = "unchanged";
        EXPECT_EQ (instrument.peekHeader (c.path, text, c.which), c.colour);
        EXPECT_EQ (text, c.text);
    }
}

// Groups ------------------------------------------------------------------------

TEST (InstrumentFileGroups, NoGroupsLeaveNoActiveAndNoCurrentGroup)
{
    // A new instrument has a default group, so this also shows that a successful load removes it
    // and does not put another in its place when the file has none.
    TempFolder folder;
    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), smallInstrument (false))));
    expectCleared (instrument);
}

TEST (InstrumentFileGroups, StoredActiveFlagsDecideTheActiveGroups)
{
    struct Case
    {
        std::vector<int32_t> stored;
        std::vector<int32_t> active;
    };
    // In the last row 7 is not 1, so no group counts as active. The first is then activated as in
    // the first row, and the stored 7 is rewritten to 0 so that flag and active list agree.
    const Case cases[] = {
        { { 0, 0, 0 }, { 1, 0, 0 } }, // none active: the first becomes active
        { { 0, 1, 0 }, { 0, 1, 0 } },
        { { 1, 0, 1 }, { 1, 0, 1 } },
        { { 0, 7, 0 }, { 1, 0, 0 } }, // only 1 means active, and the flag then says so
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        auto description = smallInstrument (false);
        for (size_t i = 0; i < c.stored.size(); ++i)
        {
            description.groups.push_back (qse::newGroup (std::to_string (i)));
            description.groups.back().params.active = c.stored[i];
        }
        RecordingDelegate delegate;
        MInstrument instrument;
        instrument.setDelegate (&delegate);
        ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));

        std::vector<int32_t> active;
        for (int i = 0; i < instrument.groupCount(); ++i)
        {
            active.push_back (instrument.groupAt (i)->params.active);
            // The flag and the active list are two records of the same fact. Both are checked for
            // each group, since a load that set only one of them would leave the group half
            // active.
            EXPECT_EQ (instrument.isGroupActive (instrument.groupAt (i)), active.back() == 1);
        }
        EXPECT_EQ (active, c.active);
        // The current group is the first one whether or not it is active, as the second row with {
        // 0, 1, 0 } shows.
        EXPECT_EQ (instrument.currentGroup(), instrument.groupAt (0));
        EXPECT_GE (delegate.groupChanges, 1);
    }
}

// Embedded records ---------------------------------------------------------------

TEST (InstrumentFileEmbedded, SamplesOfOneNameShareTheFirstRecord)
{
    TempFolder folder;
    auto description = smallInstrument (true);
    auto group = qse::newGroup ("G");
    for (int key = 0; key < 3; ++key)
    {
        // The record holds values that rise by one from 1000, so the first three identify it. The
        // keys 60 to 62 differ so that a shared record can be told from a shared settings block.
        group.samples.push_back (recordSample ("shared", 50, 1, 2, 1000));
        group.samples.back().params.lowKey = group.samples.back().params.highKey = 60 + key;
    }
    description.groups.push_back (group);
    const auto sharedPath = writeQse (folder.pathOf ("shared.qse"), description);

    // The three-sample file is already written, so the same description can be cut to one sample
    // for the size comparison. The sizeof of the name literal is 7, its six letters and the
    // terminator, which matches a name stored with its end marker. Two more samples therefore add
    // twice 7 bytes plus a block, and no audio.
    description.groups[0].samples.resize (1);
    const auto singleSize = readBytes (writeQse (folder.pathOf ("single.qse"), description)).size();
    // Each further sample adds only its name and its block.
    EXPECT_EQ (readBytes (sharedPath).size(), singleSize + 2 * (sizeof ("shared") + sizeof (MSampleParams)));

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (sharedPath));
    const auto& samples = instrument.groupAt (0)->samples;
    ASSERT_EQ (samples.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (samples[(size_t) i]->params.lowKey, 60 + i);
        EXPECT_EQ (firstValues (*samples[(size_t) i], 3), (std::vector<int16_t> { 1000, 1001, 1002 }));
    }
}

TEST (InstrumentFileEmbedded, SamplesWithEmptyNamesEachCarryTheirOwnRecord)
{
    TempFolder folder;
    auto description = smallInstrument (true);
    auto group = qse::newGroup ("G");
    // An empty name must not count as a shared name. If it did, the second sample would play the
    // first record and start at 100 instead of 500, and its own record would be left unread in the
    // file.
    group.samples.push_back (recordSample ("", 20, 1, 2, 100));
    group.samples.push_back (recordSample ("", 20, 1, 2, 500));
    description.groups.push_back (group);

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
    const auto& samples = instrument.groupAt (0)->samples;
    ASSERT_EQ (samples.size(), 2u);
    EXPECT_EQ (firstValues (*samples[0], 2), (std::vector<int16_t> { 100, 101 }));
    EXPECT_EQ (firstValues (*samples[1], 2), (std::vector<int16_t> { 500, 501 }));
}

TEST (InstrumentFileEmbedded, UnreadableRecordsAreSkippedAndTheNextSampleStillLoads)
{
    struct Case
    {
        const char* what;
        int format;
        int channels;
        int sixteenBitSetting;
    };
    // Format 2 goes with a 16-bit instrument and format 4 with a float one. The last two rows hold
    // a format that is valid by itself but does not match the instrument's setting, which is
    // refused just like an unknown format or a channel count other than one or two.
    const Case cases[] = {
        { "format 3", 3, 1, 1 },
        { "three channels", 2, 3, 1 },
        { "no channels", 2, 0, 1 },
        { "float record in a 16-bit instrument", 4, 1, 1 },
        { "16-bit record in a float instrument", 2, 1, 0 },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto description = smallInstrument (true);
        description.params.sixteenBitSetting = c.sixteenBitSetting;
        auto group = qse::newGroup ("G");
        // The size is 24 bytes plus frames times channels times the instrument's sample width.
        // Three channels in 16 bits give 24 + 10 * 3 * 2 = 84 bytes, and no channels give just 24.
        // With any other size the loader would look for the next sample at the wrong place, and
        // "good" would fail for the wrong reason.
        auto bad = recordSample ("bad", 10, c.channels, c.format);
        // The record is stepped over by the instrument's width, so give it that size.
        bad.record.resize (24 + (size_t) (10 * c.channels * (c.sixteenBitSetting ? 2 : 4)));
        group.samples.push_back (bad);
        group.samples.push_back (recordSample ("good", 10, 1, c.sixteenBitSetting ? 2 : 4, 7));
        description.groups.push_back (group);

        RecordingDelegate delegate;
        MInstrument instrument;
        instrument.setDelegate (&delegate);
        ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
        // The sample that remains has to be the good one: its ten frames are only found if reading
        // went on at the right position after the refused record.
        ASSERT_EQ (instrument.groupAt (0)->sampleCount(), 1);
        EXPECT_EQ (instrument.groupAt (0)->sampleAt (0)->sound->getNumFrames(), 10);
        // A refused record leads to one question to the delegate, as a missing file does, and the
        // load as a whole still succeeds.
        EXPECT_EQ (delegate.questions.size(), 1u);
    }
}

TEST (InstrumentFileEmbedded, RecordsMadeFromWavFilesPlayTheirFrames)
{
    TempFolder folder;
    // These fractions fit 16 bits exactly, 0.5 being 16384 of 32768, so the way through the WAV
    // file and the record loses nothing and both widths can be held to the same values.
    const std::vector<float> values { 0.5f, -0.25f, 0.125f, 0.0f };
    const auto wav = folder.write ("src.wav", makeWav (WavSpec (16, 1, values)));

    for (const int sixteenBit : { 1, 0 })
    {
        SCOPED_TRACE (sixteenBit);
        auto description = smallInstrument (true);
        description.params.sixteenBitSetting = sixteenBit;
        auto group = qse::newGroup ("G");
        qse::SampleEntry sample;
        std::string error;
        // The conversion is not told which width the instrument uses, so the same call has to
        // yield an entry that works for both settings.
        ASSERT_TRUE (qse::sampleFromWav (wav, "src", sample, error)) << error;
        group.samples.push_back (sample);
        description.groups.push_back (group);

        MInstrument instrument;
        ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
        const auto& loaded = *instrument.groupAt (0)->sampleAt (0);
        for (size_t i = 0; i < values.size(); ++i)
        {
            // The source is mono, so the left value is enough to check the frame.
            float left = 0, right = 0;
            loaded.frameAt ((int64_t) i, left, right);
            EXPECT_FLOAT_EQ (left, values[i]);
        }
    }
}

TEST (InstrumentFileEmbedded, TheFileStaysOpenExactlyWhileItsSamplesExist)
{
    TempFolder folder;
    auto embedded = smallInstrument (true);
    embedded.groups.push_back (qse::newGroup ("G"));
    embedded.groups[0].samples.push_back (recordSample ("a", 10));
    const auto embeddedPath = writeQse (folder.pathOf ("e.qse"), embedded);

    auto unreadable = embedded;
    // Format 3 cannot be read, so this instrument has a group but ends up without a sample.
    unreadable.groups[0].samples[0] = recordSample ("a", 10, 1, 3);
    const auto unreadablePath = writeQse (folder.pathOf ("u.qse"), unreadable);

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (embeddedPath));
    EXPECT_NE (testAccess (instrument).instrumentFile(), nullptr);
    instrument.clear();
    EXPECT_EQ (testAccess (instrument).instrumentFile(), nullptr);

    // The good file is loaded again first so that a file is open when the unreadable one replaces
    // it. With no sample left to read from it, neither the old file nor the new one may stay open.
    ASSERT_TRUE (instrument.load (embeddedPath));
    ASSERT_TRUE (instrument.load (unreadablePath));
    EXPECT_EQ (instrument.groupAt (0)->sampleCount(), 0);
    EXPECT_EQ (testAccess (instrument).instrumentFile(), nullptr);
}

// Referenced samples ----------------------------------------------------------------

TEST (InstrumentFileReferenced, NamesResolveAgainstTheInstrumentFile)
{
    TempFolder folder;
    const auto inLibrary = wavOfFrames (folder, "Lib/Samples/a.wav", 100);
    const auto beside = wavOfFrames (folder, "Lib/Set/b.wav", 200);
    const auto below = wavOfFrames (folder, "Lib/Set/Inst/sub/c.wav", 300);

    auto description = smallInstrument (false);
    auto group = qse::newGroup ("G");
    // Paths start from the folder of the instrument file, Lib/Set/Inst. Two steps up and into
    // Samples gives Lib/Samples/a.wav, one step up gives Lib/Set/b.wav. Backslashes work as
    // separators just like slashes, also on a system whose own paths use only slashes.
    group.samples.push_back (namedSample ("..\\..\\Samples\\a.wav"));
    group.samples.push_back (namedSample ("../b.wav"));
    group.samples.push_back (namedSample ("sub\\c.wav"));
    group.samples.push_back (namedSample (below)); // absolute
    description.groups.push_back (group);

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("Lib/Set/Inst/i.qse"), description)));
    const auto& samples = instrument.groupAt (0)->samples;
    ASSERT_EQ (samples.size(), 4u);
    const std::string expected[] = { inLibrary, beside, below, below };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        // Both sides are normalised because an opened path may still contain its "..", which names
        // the same file but is a different string.
        EXPECT_EQ (std::filesystem::path (samples[i]->sound->getPath()).lexically_normal(),
                   std::filesystem::path (expected[i]).lexically_normal());
    }
    EXPECT_EQ (samples[0]->sound->getNumFrames(), 100);
    EXPECT_EQ (samples[1]->sound->getNumFrames(), 200);
}

TEST (InstrumentFileReferenced, TheBlockFromTheFileReplacesWhatOpeningSeeded)
{
    TempFolder folder;
    wavOfFrames (folder, "a.wav", 1000);
    auto description = smallInstrument (false);
    auto group = qse::newGroup ("G");
    auto sample = namedSample ("a.wav", 1000);
    sample.params.rootKey = 48;
    // Frames are counted from 0 and the end frame is inclusive, so 5000 in a sound of 1000 frames
    // becomes 999. The start at 10 lies inside the sound and is kept.
    sample.params.startFrame = 10;
    sample.params.endFrame = 5000; // beyond the sound: limited to it
    sample.params.releaseMs = 250.0f;
    group.samples.push_back (sample);
    description.groups.push_back (group);

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
    const auto& p = instrument.groupAt (0)->sampleAt (0)->params;
    EXPECT_EQ (p.rootKey, 48);
    EXPECT_EQ (p.startFrame, 10u);
    EXPECT_EQ (p.endFrame, 999u);
    EXPECT_FLOAT_EQ (p.releaseMs, 250.0f);
}

TEST (InstrumentFileReferenced, MissingSamplesAreAskedForUntilThreeAttemptsFailed)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> answers; // "good" stands for a real WAV, "bad" for a file that is not one
        size_t questions;
        int samplesLoaded;
    };
    // Only failed answers count towards the limit of three, and they need not follow each other.
    // In the third row questions 1, 3 and 4 fail, so the fifth sample is not asked about: four
    // questions, one sample loaded. In the last row nothing fails and all five are asked.
    const Case cases[] = {
        { "nothing three times: the fourth is not asked", { "", "", "" }, 3, 0 },
        { "a file that is not a WAV fails too", { "bad", "", "" }, 3, 0 },
        { "a good answer does not count", { "", "good", "", "" }, 4, 1 },
        { "good answers throughout", { "good", "good", "good", "good", "good" }, 5, 5 },
    };

    TempFolder folder;
    const auto good = wavOfFrames (folder, "found.wav", 100);
    const auto bad = folder.write ("bad.wav", { 'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v' });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto description = smallInstrument (false);
        auto group = qse::newGroup ("G");
        // Five missing samples are more than the three failures allowed, so each row can show
        // whether asking stops or goes on. The root keys 40 to 44 mark the stored blocks, which
        // lets the check at the end recognise them on the replacements.
        for (int i = 0; i < 5; ++i)
        {
            group.samples.push_back (namedSample ("gone" + std::to_string (i) + ".wav"));
            group.samples.back().params.rootKey = 40 + i;
        }
        description.groups.push_back (group);

        RecordingDelegate delegate;
        // The paths are only known once the files exist, so the table uses words that are
        // exchanged here. An empty answer passes through unchanged and means that nothing was
        // found.
        for (const auto& answer : c.answers)
            delegate.answers.push_back (answer == "good" ? good : answer == "bad" ? bad : answer);
        MInstrument instrument;
        instrument.setDelegate (&delegate);
        ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));

        EXPECT_EQ (delegate.questions.size(), c.questions);
        ASSERT_FALSE (delegate.questions.empty());
        // The delegate gets the full path at which the sample was expected, not the bare name
        // stored in the file.
        EXPECT_EQ (delegate.questions[0], folder.pathOf ("gone0.wav"));
        EXPECT_EQ (instrument.groupAt (0)->sampleCount(), c.samplesLoaded);
        // A replacement takes the stored block of the sample it replaces.
        for (auto& sample : instrument.groupAt (0)->samples)
            EXPECT_GE (sample->params.rootKey, 40);
    }
}

TEST (InstrumentFileReferenced, WithoutADelegateMissingSamplesAreSkipped)
{
    TempFolder folder;
    wavOfFrames (folder, "present.wav", 100);
    auto description = smallInstrument (false);
    auto group = qse::newGroup ("G");
    // The missing sample comes first, so the count of 1 also shows that the load goes on to the
    // samples after it.
    group.samples.push_back (namedSample ("gone.wav"));
    group.samples.push_back (namedSample ("present.wav"));
    description.groups.push_back (group);

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
    EXPECT_EQ (instrument.groupAt (0)->sampleCount(), 1);
}

// Progress ---------------------------------------------------------------------------

TEST (InstrumentFileProgress, EverySampleReportsItsShareOfTheLoad)
{
    TempFolder folder;
    auto description = smallInstrument (true);
    for (const char* name : { "A", "B" })
    {
        description.groups.push_back (qse::newGroup (name));
        description.groups.back().samples = { recordSample (std::string (name) + "1", 4), recordSample (std::string (name) + "2", 4) };
    }

    RecordingDelegate delegate;
    MInstrument instrument;
    instrument.setDelegate (&delegate);
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
    ASSERT_EQ (delegate.progress.size(), 4u);
    // The fraction is the number of samples before this one divided by the total over all groups,
    // so B1 is 2 / 4 = 0.5. A report therefore comes at the start of a sample's share, and 1.0 is
    // not among them.
    const float fractions[] = { 0.0f, 0.25f, 0.5f, 0.75f };
    const char* samples[] = { "A1", "A2", "B1", "B2" };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (delegate.progress[i].fraction, fractions[i]);
        EXPECT_EQ (delegate.progress[i].group, i < 2 ? "A" : "B");
        EXPECT_EQ (delegate.progress[i].sample, samples[i]);
    }
}

TEST (InstrumentFileProgress, CancellingKeepsWhatWasReadAndItsFile)
{
    TempFolder folder;
    auto description = smallInstrument (true);
    description.groups.push_back (qse::newGroup ("A"));
    description.groups[0].samples = { recordSample ("a1", 4, 1, 2, 11), recordSample ("a2", 4) };
    description.groups.push_back (qse::newGroup ("B"));
    description.groups[1].samples = { recordSample ("b1", 4) };

    RecordingDelegate delegate;
    // The first report is accepted and the second refused. Since a report precedes the reading of
    // its sample, a1 is loaded, a2 is not, and group B is never reached, which gives two reports,
    // one group and one sample.
    delegate.cancelAfter = 1;
    MInstrument instrument;
    instrument.setDelegate (&delegate);
    // A cancelled load returns false but, unlike a refused header, keeps what it has read so far.
    // A false result alone does not mean that the instrument is empty.
    EXPECT_FALSE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
    EXPECT_EQ (delegate.progress.size(), 2u);
    ASSERT_EQ (instrument.groupCount(), 1);
    ASSERT_EQ (instrument.groupAt (0)->sampleCount(), 1);
    // The sample that stays reads from the instrument file, which therefore stays open.
    EXPECT_NE (testAccess (instrument).instrumentFile(), nullptr);
    EXPECT_EQ (firstValues (*instrument.groupAt (0)->sampleAt (0), 2), (std::vector<int16_t> { 11, 12 }));
}

// Stored settings ----------------------------------------------------------------------

TEST (InstrumentFileSettings, StoredSettingsBecomeActiveWithinBounds)
{
    struct Settings
    {
        int32_t sixteenBit, diskStreaming, streamBufferFrames, polyphony;
    };
    struct Case
    {
        const char* what;
        Settings stored, active;
    };
    // Any flag other than 0 becomes 1, voices stay within 1 and 1024, and buffers have at least
    // 1024 frames. Long buffers are also cut by the voice count: 32768 * 1024 and 65536 * 512 both
    // come to 33554432 frames, while 262144 * 64 is half of that and stays whole.
    const Case cases[] = {
        { "defaults", { 1, 1, 44100, 32 }, { 1, 1, 44100, 32 } },
        { "memory mode, floats", { 0, 0, 2048, 8 }, { 0, 0, 2048, 8 } },
        { "flags other than 0 and 1", { 5, -1, 44100, 4 }, { 1, 1, 44100, 4 } },
        { "no voices, no buffer", { 1, 1, 0, 0 }, { 1, 1, 1024, 1 } },
        { "negative", { 1, 0, -7, -3 }, { 1, 0, 1024, 1 } },
        // Memory mode below, so the test does not build the stream buffers it bounds.
        { "huge", { 1, 0, 1 << 30, 1 << 30 }, { 1, 0, 32768, 1024 } },
        { "longest buffer for few voices", { 1, 0, 262144, 64 }, { 1, 0, 262144, 64 } },
        { "buffers give way to polyphony", { 1, 0, 262144, 512 }, { 1, 0, 65536, 512 } },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto description = smallInstrument (false);
        // Each setting exists twice in the block: the stored wish, whose name ends in Setting, and
        // the active value the engine works with. The active ones get 3, a value none of the rows
        // expects, so taking them from the file would show.
        auto& p = description.params;
        p.sixteenBitSetting = c.stored.sixteenBit;
        p.diskStreamingSetting = c.stored.diskStreaming;
        p.streamBufferFramesSetting = c.stored.streamBufferFrames;
        p.polyphonySetting = c.stored.polyphony;
        // The active values in the file are never used.
        p.sixteenBit = p.diskStreaming = p.streamBufferFrames = p.polyphony = 3;

        MInstrument instrument;
        ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("i.qse"), description)));
        const auto& loaded = instrument.parameters();
        EXPECT_EQ (loaded.sixteenBit, c.active.sixteenBit);
        EXPECT_EQ (loaded.diskStreaming, c.active.diskStreaming);
        EXPECT_EQ (loaded.streamBufferFrames, c.active.streamBufferFrames);
        EXPECT_EQ (loaded.polyphony, c.active.polyphony);
        // Bounding changes only the active value. The stored setting keeps what the file said,
        // even 0 or a negative number, so the two may differ after a load.
        EXPECT_EQ (loaded.polyphonySetting, c.stored.polyphony);
        EXPECT_EQ (loaded.streamBufferFramesSetting, c.stored.streamBufferFrames);
        // One voice is built for each unit of active polyphony. This has to be an assertion that
        // ends the test, because the next line reads the first voice.
        ASSERT_EQ (testAccess (instrument).voices().size(), (size_t) c.active.polyphony);
        // The kind of voice follows the active streaming flag: disk streaming needs an MDSVoice,
        // and memory mode must not have one. A stored -1 therefore has to give streaming voices
        // too.
        EXPECT_EQ (dynamic_cast<MDSVoice*> (testAccess (instrument).voices()[0].get()) != nullptr, c.active.diskStreaming == 1);
    }
}
