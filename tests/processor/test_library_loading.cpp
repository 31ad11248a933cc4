// The instrument library and loading: folder lists, scan order, host programs, the
// order in which load requests are served, and the information box.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace qsptest;

namespace
{
// Each test writes instrument files into a temporary folder, lets a plug-in find them by a library
// scan or a direct load, and pumps messages until the loads end. It then compares the paths,
// program numbers, names and problem texts the plug-in reports with what was written. The
// settings, folder and recording dialogs are shared by all steps of one test, and a plug-in made
// in the test body is destroyed before them. Several tests hold back the answer to a question
// about a missing sample, which stops a load at a known point while further requests, program
// changes or deletion are tried.
struct Library : public ::testing::Test
{
    /** A plug-in that uses the test's dialogs from its first load on. */
    std::unique_ptr<CQSP> makePlugin()
    {
        auto plugin = std::make_unique<CQSP>();
        plugin->dialogs = &dialogs;
        return plugin;
    }

    // Writes an instrument whose stored name is independent of its file name and returns the full
    // path, so a test can tell which of the two the plug-in shows.
    std::string instrumentFile (const std::string& relativePath, const std::string& name, int groups = 1)
    {
        return writeQse (folder.pathOf (relativePath), groupedInstrument (name, groups));
    }

    /** An instrument whose load stops at a question about a sample that is nowhere. */
    std::string instrumentAskingForASample (const std::string& relativePath, const std::string& name)
    {
        // The sample is named by a path instead of carrying its audio, so the load has to ask
        // where it is. With holdFolderQuestions set, the load waits there until the test calls the
        // pending reply.
        auto instrument = smallInstrument (false);
        instrument.name = name;
        auto group = qse::newGroup ("only");
        group.samples.push_back (namedSample ("Nowhere/missing.wav"));
        instrument.groups.push_back (std::move (group));
        return writeQse (folder.pathOf (relativePath), instrument);
    }

    // Members are destroyed in reverse order, and locals of a test body before any of them. The
    // dialogs a plug-in points to therefore outlive it.
    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
};

// Test paths are UTF-8 bytes. JUCE's constructor from a plain char pointer expects ASCII, so they
// are decoded explicitly.
juce::String pathText (const std::string& path)
{
    return juce::String::fromUTF8 (path.c_str());
}
} // namespace

TEST (FolderLists, SplitAtSemicolonsOutsideQuotesTrimmedAndUnquoted)
{
    // Five pieces come out of this text: /lib/one, the quoted /lib/two;three, an empty one between
    // the two adjoining semicolons, /lib/four and a blank tail. The empty and the blank piece are
    // dropped, which leaves three.
    const auto folders = CQSP::splitFolderList (" /lib/one ; \"/lib/two;three\";; '/lib/four' ;  ");
    ASSERT_EQ (folders.size(), 3);
    EXPECT_EQ (folders[0], "/lib/one");
    EXPECT_EQ (folders[1], "/lib/two;three");
    EXPECT_EQ (folders[2], "/lib/four");
    EXPECT_TRUE (CQSP::splitFolderList (" ; ;").isEmpty());
}

TEST_F (Library, ListsInstrumentsInNaturalCaseInsensitiveOrderByTheirStoredNames)
{
    // The files are written out of order, and their stored names would sort differently from their
    // file names. Only sorting by file name, ignoring case and reading digits as numbers, gives 1,
    // 2, 3, 10; a plain character comparison would put x10 before X2 or x3.
    instrumentFile ("a/x10.qse", "Ten");
    instrumentFile ("a/X2.qse", "Two");
    instrumentFile ("a/x1.qse", "One");
    instrumentFile ("a/x3.QSE", "Three"); // the extension as Windows may write it
    instrumentFile ("a/deeper/nested.qse", "Nested");
    // The extension decides what is listed: this file must not appear, while the broken one below
    // must, although its first bytes are wrong.
    folder.write ("a/not-an-instrument.wav", { 1, 2, 3 });
    folder.write ("a/zz-broken.qse", { 'Q', 'S', 'X', ' ' });
    auto plugin = makePlugin();

    const auto library = pathText (folder.pathOf ("a"));
    plugin->scanInstrumentFolders (library);

    ASSERT_EQ (plugin->getNumPrograms(), 6);
    const char* expectedFiles[] = { "deeper/nested.qse", "x1.qse", "X2.qse", "x3.QSE", "x10.qse", "zz-broken.qse" };
    // The name comes from the file's header, so the file whose header does not read has an empty
    // one but keeps its place in the list.
    const char* expectedNames[] = { "Nested", "One", "Two", "Three", "Ten", "" };
    for (int i = 0; i < 6; ++i)
    {
        const auto path = pathText (folder.pathOf (std::string ("a/") + expectedFiles[i]));
        EXPECT_EQ (plugin->instrumentFiles[i].getFullPathName(), path);
        EXPECT_EQ (plugin->getProgramName (i), expectedNames[i]);
        // Only the file whose header does not read is marked as not loadable, with why.
        EXPECT_EQ (plugin->instrumentProblem (path).isNotEmpty(), i == 5) << expectedFiles[i];
    }
    // The stored problem is the reader's own reason, naming the part of the header that failed.
    EXPECT_TRUE (plugin->instrumentProblem (plugin->instrumentFiles[5].getFullPathName()).contains ("magic"))
        << plugin->instrumentProblem (plugin->instrumentFiles[5].getFullPathName());

    // The first instrument is loaded and the folder list remembered.
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), plugin->instrumentFiles[0].getFullPathName());
    EXPECT_EQ (plugin->currentProgramIndex, 0);
    EXPECT_EQ (plugin->instrument.name(), "Nested");
    EXPECT_EQ (settings.stored (plugin->libraryKey()), library);

    // Scanning again finds the requested instrument first: nothing is reloaded.
    plugin->scanInstrumentFolders (library);
    // Checked straight after the scan, with no messages pumped in between, so zero jobs means that
    // none was queued. The scan has also put the program index back from 0 to -1, and without a
    // load nothing sets it again.
    EXPECT_EQ (plugin->loaderPool.getNumJobs(), 0);
    EXPECT_EQ (plugin->currentProgramIndex, -1);
}

TEST_F (Library, NamesThatAreNotUtf8AreReadAsWindows1252)
{
    // Found by fuzzing: JUCE read a malformed UTF-8 sequence past the end of the text.
    instrumentFile ("a/cafe.qse", "Caf\xe9 \xff");
    // This name is valid UTF-8 and must stay as it is; read as Windows-1252 its last two bytes
    // would become two characters. In the other name, e9 announces a three-byte sequence that does
    // not follow and ff never occurs in UTF-8, so that whole name falls back.
    instrumentFile ("a/plain.qse", "Plain \xc3\xa9");
    auto plugin = makePlugin();
    plugin->scanInstrumentFolders (pathText (folder.pathOf ("a")));
    ASSERT_EQ (plugin->getNumPrograms(), 2);
    // In Windows-1252, e9 is an e with an acute accent and ff a y with a diaeresis, which are c3
    // a9 and c3 bf in UTF-8.
    EXPECT_EQ (plugin->getProgramName (0), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\xbf")));
    EXPECT_EQ (plugin->getProgramName (1), juce::String (juce::CharPointer_UTF8 ("Plain \xc3\xa9")));
    ASSERT_TRUE (waitForLoads (*plugin));
}

TEST_F (Library, ReadsEveryFolderOfAListIncludingAQuotedOneWithASemicolon)
{
    instrumentFile ("first/a.qse", "A");
    instrumentFile ("second;part/b.qse", "B");
    auto plugin = makePlugin();
    // Without the quotes the second folder would be split at its own semicolon into two paths that
    // do not exist.
    plugin->scanInstrumentFolders (pathText (folder.pathOf ("first")) + "; \"" + pathText (folder.pathOf ("second;part")) + "\"");
    ASSERT_EQ (plugin->getNumPrograms(), 2);
    EXPECT_EQ (plugin->getProgramName (1), "B");
    waitForLoads (*plugin);
}

TEST_F (Library, AScanThatFindsNothingKeepsTheInstrumentAndTheSettings)
{
    const auto file = instrumentFile ("a/only.qse", "Only");
    auto plugin = makePlugin();
    plugin->scanInstrumentFolders (pathText (folder.pathOf ("a")));
    ASSERT_TRUE (waitForLoads (*plugin));
    const auto remembered = settings.stored (plugin->libraryKey());

    // This folder was never created. The program list is emptied all the same, and asking for a
    // name beyond its end gives an empty string, while the loaded instrument and the remembered
    // folder list stay.
    plugin->scanInstrumentFolders (pathText (folder.pathOf ("empty")));
    EXPECT_EQ (plugin->getNumPrograms(), 0);
    EXPECT_EQ (plugin->getProgramName (0), juce::String());
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), pathText (file));
    EXPECT_EQ (plugin->instrument.name(), "Only");
    EXPECT_EQ (settings.stored (plugin->libraryKey()), remembered);
}

TEST_F (Library, TheConstructorScansTheRememberedLibraryWhateverTheKeysLetterCase)
{
    instrumentFile ("lib/first.qse", "First");
    // The setting must be stored before the plug-in is made, because the constructor reads it and
    // starts the scan and the first load itself.
    settings.store ("orvane studio-vst:kelda-trace-v.01.INSTRUMENTS", pathText (folder.pathOf ("lib")));

    auto plugin = makePlugin();
    EXPECT_EQ (plugin->getNumPrograms(), 1);
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_EQ (plugin->instrument.name(), "First");
}

TEST_F (Library, HostProgramsLoadLibraryEntries)
{
    const auto first = instrumentFile ("lib/a.qse", "A");
    // The second entry stops at its question, which keeps its load open long enough to look at the
    // state in between.
    instrumentAskingForASample ("lib/b.qse", "B");
    dialogs.holdFolderQuestions = true;
    auto plugin = makePlugin();
    plugin->scanInstrumentFolders (pathText (folder.pathOf ("lib")));
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_EQ (plugin->getCurrentProgram(), 0);

    // The program is the one asked for, also while its load still runs.
    plugin->setCurrentProgram (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! dialogs.pendingFolderReplies.empty(); }));
    // The path follows the last finished load and the program number follows the last request, so
    // the two differ while the load runs.
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), pathText (first));
    EXPECT_EQ (plugin->getCurrentProgram(), 1);
    // An empty file as the answer means that no folder was chosen. The load then goes on without
    // the sample and still counts as successful.
    dialogs.pendingFolderReplies.front() ({});
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_EQ (plugin->instrument.name(), "B");
    EXPECT_EQ (plugin->getCurrentProgram(), 1);
    EXPECT_EQ (plugin->currentProgramIndex, 1);
    EXPECT_TRUE (plugin->lastLoadSucceeded);
    EXPECT_FALSE (plugin->isLoading);

    // Asking again for the instrument requested last does nothing.
    plugin->setCurrentProgram (1);
    // No messages were pumped since the request, so an empty pool shows that no job was ever
    // queued.
    EXPECT_EQ (plugin->loaderPool.getNumJobs(), 0);
}

TEST_F (Library, ARequestMadeWhileALoadRunsIsReplacedByTheNextOneBeforeItStarts)
{
    const auto first = instrumentAskingForASample ("first.qse", "First");
    const auto second = instrumentAskingForASample ("second.qse", "Second");
    const auto third = instrumentFile ("third.qse", "Third");
    // All three requests must overlap, so the first load is kept at its question until the other
    // two have been made.
    dialogs.holdFolderQuestions = true;
    auto plugin = makePlugin();

    plugin->loadInstrument (-1, pathText (first), {}, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! dialogs.pendingFolderReplies.empty(); }));

    // The first load waits for its answer; the two requests queue behind it, each
    // giving up waiting for it after a second.
    plugin->loadInstrument (-1, pathText (second), {}, false);
    plugin->loadInstrument (-1, pathText (third), {}, false);
    EXPECT_EQ (plugin->requestedInstrumentPath, pathText (third));
    // Had the second request stayed in the queue there would be three jobs.
    EXPECT_EQ (plugin->loaderPool.getNumJobs(), 2) << "the running load and the last request";

    // Holding ends before the reply is given, so a question from a later load would not be kept
    // waiting. If the second instrument were loaded after all, it would show as a second entry in
    // folderQuestions.
    dialogs.holdFolderQuestions = false;
    dialogs.pendingFolderReplies.front() ({});
    ASSERT_TRUE (waitForLoads (*plugin));

    EXPECT_EQ (dialogs.folderQuestions.size(), 1u) << "the second instrument was never loaded";
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), pathText (third));
    EXPECT_EQ (plugin->instrument.name(), "Third");
    EXPECT_FALSE (plugin->isLoading);
}

TEST_F (Library, AFailedLoadWithoutAnEditorShowsNothingAndKeepsTheCurrentInstrument)
{
    const auto good = instrumentFile ("good.qse", "Good");
    auto plugin = makePlugin();
    plugin->loadInstrument (-1, pathText (good), {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));

    plugin->loadInstrument (-1, pathText (folder.pathOf ("missing.qse")), {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_FALSE (plugin->lastLoadSucceeded);
    EXPECT_EQ (plugin->getCurrentInstrumentPath(), pathText (good));
    // The failure is still recorded in lastLoadSucceeded; only the message box needs an open
    // editor.
    EXPECT_TRUE (dialogs.messages.empty());

    // The failed path stays the requested one: asking for it again does nothing.
    plugin->loadInstrument (-1, pathText (folder.pathOf ("missing.qse")), {}, false);
    EXPECT_EQ (plugin->loaderPool.getNumJobs(), 0);
}

TEST_F (Library, ALibraryFileWhoseLoadFailsIsMarkedAsNotLoadableWithTheReadersReason)
{
    instrumentFile ("a/first.qse", "First");
    // The header reads, so the scan lists it by name; the rest of the file is gone.
    auto bytes = readBytes (instrumentFile ("a/second.qse", "Second"));
    // Only the tail is cut off, so the name in the header stays readable and the damage shows only
    // in a full load.
    bytes.resize (bytes.size() - 8);
    folder.write ("a/second.qse", bytes);
    auto plugin = makePlugin();
    plugin->scanInstrumentFolders (pathText (folder.pathOf ("a")));
    ASSERT_TRUE (waitForLoads (*plugin));
    const auto second = plugin->instrumentFiles[1].getFullPathName();
    EXPECT_EQ (plugin->getProgramName (1), "Second");
    EXPECT_TRUE (plugin->instrumentProblem (second).isEmpty()) << "it may still load";

    // With an index the file comes from the scanned list and the path stays empty; the calls with
    // -1 give the path instead.
    plugin->loadInstrument (1, {}, {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));
    ASSERT_FALSE (plugin->lastLoadSucceeded);
    EXPECT_EQ (plugin->instrumentProblem (second), plugin->lastLoadFailure());
    EXPECT_FALSE (plugin->instrumentProblem (second).isEmpty());
    // The mark belongs to the one file that failed; its neighbour in the list keeps an empty
    // problem text.
    EXPECT_TRUE (plugin->instrumentProblem (plugin->instrumentFiles[0].getFullPathName()).isEmpty());
}

TEST_F (Library, DeletingThePluginWhileItsLoadWaitsForAnAnswerNeitherHangsNorCrashes)
{
    const auto asking = instrumentAskingForASample ("asking.qse", "Asking");
    dialogs.holdFolderQuestions = true;
    auto plugin = makePlugin();
    plugin->loadInstrument (-1, pathText (asking), {}, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! dialogs.pendingFolderReplies.empty(); }));

    // The loading thread is waiting for a reply that has not come, so the destructor has to end
    // that wait itself or it would never return.
    plugin.reset();
    // A late answer goes nowhere.
    dialogs.pendingFolderReplies.front() (juce::File (pathText (folder.pathOf ("."))));
    // The condition is never true, so this pumps until its time runs out. Anything the late answer
    // posted runs now, inside the test, where a use of the deleted plug-in would show.
    pumpMessagesUntil ([] { return false; }, 50);
}

namespace
{
/** Stands between the instrument and its plug-in, counting the load's progress reports. */
struct ProgressCounter : public QSEDelegate
{
    bool onLoadProgress (float fraction, const std::string& group, const std::string& sample) override
    {
        reports.fetch_add (1);
        // The qualified call goes straight to CQSP's own version, and its return value is handed
        // back unchanged, so the plug-in keeps its say over whether the load goes on.
        return plugin->CQSP::onLoadProgress (fraction, group, sample);
    }
    // The other callbacks are passed on as well, so the load behaves as it would without the
    // counter.
    void onGroupsChanged() override { plugin->CQSP::onGroupsChanged(); }
    void locateMissingSample (const std::string& path, char* result) override { plugin->CQSP::locateMissingSample (path, result); }
    void onParametersChanged() override { plugin->CQSP::onParametersChanged(); }

    CQSP* plugin = nullptr;
    // Counted on the loading thread and read on the test's thread, hence atomic.
    std::atomic<int> reports { 0 };
};
} // namespace

TEST_F (Library, DeletingThePluginWhileItLoadsALargeInstrumentStopsTheLoad)
{
    // Far more samples than the highest report count waited for below, so each deletion falls well
    // inside the load.
    constexpr int sampleCount = 3000;
    auto large = smallInstrument (true);
    auto group = qse::newGroup ("many");
    for (int i = 0; i < sampleCount; ++i)
        group.samples.push_back (recordSample ("", 256));
    large.groups.push_back (std::move (group));
    const auto file = writeQse (folder.pathOf ("large.qse"), large);

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        SCOPED_TRACE (attempt);
        // Declared before the plug-in, so it is destroyed after it even when an assertion leaves
        // the loop early; the load calls it until the plug-in is gone.
        ProgressCounter progress;
        auto plugin = makePlugin();
        progress.plugin = plugin.get();
        // Set before the load is requested, so that every report passes through the counter.
        plugin->instrument.setDelegate (&progress);
        plugin->loadInstrument (-1, pathText (file), {}, false);
        // Deleted at a different point of the load each time, but always inside it.
        const int reached = 1 + attempt * 20;
        // The five attempts wait for 1, 21, 41, 61 and 81 reports. The load keeps running
        // meanwhile, so the count at deletion may be higher.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return progress.reports.load() >= reached; }));
        plugin.reset(); // returns once the loading thread has left the load
        const int reportsAtDeletion = progress.reports.load();
        EXPECT_GE (reportsAtDeletion, reached);
        EXPECT_LT (reportsAtDeletion, sampleCount) << "the load went on to its end";
    }
}

TEST_F (Library, TheInformationBoxNamesTheVendorOnlyWithAnInstrumentLoaded)
{
    auto plugin = makePlugin();
    EXPECT_EQ (plugin->instrumentInfoText(), "Vendor: No instrument loaded\nEngine Version: 21001\nPlayer Version: 2.10.1");

    auto coloured = groupedInstrument ("Coloured", 1);
    // The top byte, 12, would be the alpha value in JUCE's ARGB order. The box must replace it
    // with ff and keep 345678.
    coloured.params.panelColour = 0x12345678;
    const auto file = writeQse (folder.pathOf ("coloured.qse"), coloured);
    plugin->loadInstrument (-1, pathText (file), {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_EQ (plugin->instrumentInfoText(), "Vendor: Orvane Studio-VST\nEngine Version: 21001\nPlayer Version: 2.10.1");

    plugin->showInstrumentInfo();
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].title, "KELDA-TRACE-V.01");
    // The live figures are built a second time here, so the comparison relies on them holding
    // still while nothing loads or plays.
    EXPECT_EQ (dialogs.messages[0].text, plugin->instrumentInfoText() + plugin->liveFiguresText())
        << "the engine's figures below the texts";
    EXPECT_EQ (dialogs.messages[0].background, juce::Colour (0xFF345678u)) << "drawn opaque";
}

namespace
{
struct HostNotifications : public juce::AudioProcessorListener
{
    // Changes of single parameter values are ignored; the test is about the notifications that
    // concern the whole plug-in.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The host parameters showing the loaded values ask for a display update of their own.
        const bool displayUpdate = details.parameterInfoChanged && ! details.programChanged && ! details.latencyChanged
                                   && ! details.nonParameterStateChanged;
        // A notification with only parameterInfoChanged set is dropped. One that also reports a
        // program or latency change is kept, as a finished load sends it.
        if (! displayUpdate)
            changes.push_back (details);
    }
    std::vector<juce::AudioProcessorListener::ChangeDetails> changes;
};
} // namespace

TEST_F (Library, WithAnEditorALoadEndsOnTheMessageThreadTellingTheHostOrTheUser)
{
    const auto good = instrumentFile ("good.qse", "Good");
    auto plugin = makePlugin();
    HostNotifications host;
    plugin->addListener (&host);
    // The open editor makes the difference to the earlier test of a failed load: failures now show
    // a message box.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

    // A host that has not prepared the plug-in yet may still be building its view
    // of it, and reads what it shows itself once done.
    plugin->loadInstrument (-1, pathText (good), {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_TRUE (host.changes.empty());

    // From here on the plug-in counts as prepared, and the next finished load must reach the host
    // exactly once.
    plugin->prepareToPlay (44100.0, 512);
    plugin->loadInstrument (-1, pathText (instrumentFile ("other.qse", "Other")), {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_TRUE (host.changes[0].programChanged);
    EXPECT_TRUE (host.changes[0].parameterInfoChanged);
    EXPECT_TRUE (host.changes[0].latencyChanged);
    EXPECT_FALSE (host.changes[0].nonParameterStateChanged);
    EXPECT_TRUE (dialogs.messages.empty());

    const auto missing = pathText (folder.pathOf ("missing.qse"));
    plugin->loadInstrument (-1, missing, {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));
    EXPECT_EQ (host.changes.size(), 1u) << "a failed load changes nothing the host shows";
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].title, "KELDA-TRACE-V.01");
    EXPECT_EQ (dialogs.messages[0].text,
               "Unable to load this instrument: " + missing + "\nthe file cannot be opened: No such file or directory");
    EXPECT_FALSE (plugin->lastLoadSucceeded);

    // A file the reader rejects: the box says which part, where, and what was expected.
    const auto old = pathText (folder.write ("old.qse", { 'Q', 'S', 'E', ' ', 199, 0, 0, 0 }));
    // The file is eight bytes long: four for the magic, then the version as a little-endian 32-bit
    // number. That puts 199 at byte 4, one below the lowest version accepted.
    plugin->loadInstrument (-1, old, {}, false);
    ASSERT_TRUE (waitForLoads (*plugin));
    ASSERT_EQ (dialogs.messages.size(), 2u);
    EXPECT_EQ (dialogs.messages[1].text,
               "Unable to load this instrument: " + old + "\nversion at byte 4: expected 200 or higher, found 199");
    // The reason alone, without the box's first line and the path, is what lastLoadFailure
    // returns.
    EXPECT_EQ (plugin->lastLoadFailure(), "version at byte 4: expected 200 or higher, found 199");

    editor.reset();
    // The listener was declared after the plug-in and so is destroyed before it; it must be
    // removed first, or the plug-in would be left with a dangling pointer.
    plugin->removeListener (&host);
}
