// The editor window: its states, the loading overlay, the menus and choosers, the
// on-screen keyboard and the look and feel shared between plug-in instances.
#include "GuiEditorFixture.h"
#include "engine/MInstrumentTestAccess.h"

#include "platform/QspPlatform.h"
#include "ProcessorTestSupport.h"
#include "processor/CNoteButtonMessage.h"

#include <thread>

using guitest::EditorFixture;

namespace
{
// One row of a menu, flattened so that a whole menu can be compared as text. Sub-menu titles get
// id 0.
struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
    juce::String parent; // the sub-menu's title, empty at the top
};

// Walks the menu in order and recurses into sub-menus. A sub-menu's title comes first, directly
// followed by its items, and each item keeps the title of the menu it sits in.
std::vector<MenuItem> flatten (const juce::PopupMenu& menu, const juce::String& parent = {})
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            items.push_back ({ 0, item.text, false, parent });
            for (auto& inner : flatten (*item.subMenu, item.text))
                items.push_back (inner);
        }
        else
        {
            // Separators take this path too. They have no text and id 0, so they appear as "/#0"
            // in the described menu.
            items.push_back ({ item.itemID, item.text, item.isTicked, parent });
        }
    }
    return items;
}

// Writes a row as parent/text#id, with a star if ticked: "keys/Organ#3*" is a ticked item with id
// 3 in the sub-menu "keys".
juce::String describe (const std::vector<MenuItem>& items)
{
    juce::StringArray lines;
    for (const auto& item : items)
        lines.add (item.parent + "/" + item.text + "#" + juce::String (item.id) + (item.ticked ? "*" : ""));
    return lines.joinIntoString (" ");
}

} // namespace

TEST_F (EditorFixture, AnEmptyLibraryAsksForAFolder)
{
    // The panel under test depends on an empty library, so the test stops if the fixture found any
    // instruments.
    ASSERT_TRUE (plugin.instrumentFiles.isEmpty());
    auto& window = reopen();
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 600, 250));
    ASSERT_NE (window.noInstrumentsPanel, nullptr);
    EXPECT_TRUE (window.noInstrumentsPanel->isVisible());
    EXPECT_FALSE (panel().isVisible());
    // The meter timer does not run while no instrument panel is shown.
    EXPECT_FALSE (window.isTimerRunning (CQSPGUI::meterTimerId));

    juce::Label* label = nullptr;
    juce::TextButton* button = nullptr;
    for (auto* child : window.noInstrumentsPanel->getChildren())
    {
        // Keeps the first label and the first button found, so later children do not replace them.
        label = label != nullptr ? label : dynamic_cast<juce::Label*> (child);
        button = button != nullptr ? button : dynamic_cast<juce::TextButton*> (child);
    }
    ASSERT_NE (label, nullptr);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (label->getText(), "Cannot find any instruments.");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 600, 190));
    EXPECT_EQ (button->getButtonText(), "Choose folder...");
    // The button is centred across the window: (600 - 150) / 2 = 225.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (225, 110, 150, 30));

    button->onClick();
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Locate instrument folder");
    EXPECT_EQ (dialogs.requests[0].startFolder, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    const auto before = plugin.instrumentFolders;
    // Answers the open request with a folder that is missing; the library setting is compared with
    // the copy taken before.
    dialogs.answer (juce::File ("/no/such/folder"));
    EXPECT_EQ (plugin.instrumentFolders, before) << "a folder that does not exist changes nothing";

    // createTempFile() merely picks an unused name, so the folder has to be created before it can
    // be chosen.
    const auto folder = juce::File::createTempFile ("library");
    ASSERT_TRUE (folder.createDirectory());
    // The first answer used up its request, so the button has to be pressed again for a second
    // one.
    button->onClick();
    dialogs.answer (folder);
    EXPECT_EQ (plugin.instrumentFolders, folder.getFullPathName()) << "scanned as the new library";
    folder.deleteRecursively();
}

TEST_F (EditorFixture, AShownInstrumentGivesThePanelsSizeAndRunsTheMeters)
{
    auto& window = open (MDefaultLayout::text());
    EXPECT_EQ (window.getWidth(), 593);
    EXPECT_EQ (window.getHeight(), 242);
    EXPECT_TRUE (panel().isVisible());
    EXPECT_EQ (panel().getPosition(), juce::Point<int> (0, 0));
    EXPECT_FALSE (window.isResizable());
    EXPECT_TRUE (window.isTimerRunning (CQSPGUI::meterTimerId));
    // Accepts both a panel that was never made and one that is hidden.
    EXPECT_FALSE (window.noInstrumentsPanel != nullptr && window.noInstrumentsPanel->isVisible());
    EXPECT_EQ (panel().labels[0]->getText(), "Untitled");
    EXPECT_EQ (panel().labels[1]->getText(), "Default Group");

    // A broken layout from the next instrument keeps the window usable.
    testAccess (plugin.instrument).layoutXml() = "<player><knob></player>";
    // Makes the open editor read the layout again. The knob element is not closed, so the XML
    // cannot be parsed: one message appears and the window keeps the width of the built-in layout.
    window.instrumentLoaded();
    EXPECT_EQ (window.getWidth(), 593);
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].first, "Layout XML Format Error");
}

TEST_F (EditorFixture, TheOverlayShowsAtOnceOnOpeningDuringALoadAndOtherwiseAfterTheDelay)
{
    // Set before the editor is created, because its constructor looks at the flag and then shows
    // the overlay without a delay.
    plugin.isLoading = true;
    auto& window = reopen();
    EXPECT_TRUE (window.loadingOverlay->isVisible());
    EXPECT_EQ (window.loadingOverlay->getParentComponent(), &window);
    EXPECT_EQ (window.loadingOverlay->getBounds(), window.getLocalBounds());
    window.hideLoadingOverlay();
    EXPECT_FALSE (window.loadingOverlay->isVisible());
    // Hiding also takes the overlay out of the window, so it is not left behind as an invisible
    // child.
    EXPECT_EQ (window.loadingOverlay->getParentComponent(), nullptr);

    window.setLoadingTint (juce::Colour (0xff204060));
    EXPECT_EQ (window.loadingOverlay->getTint(), juce::Colour (0xff204060));
    window.showLoadingOverlayAfter (1000);
    EXPECT_FALSE (window.loadingOverlay->isVisible());
    EXPECT_TRUE (window.isTimerRunning (CQSPGUI::overlayTimerId));
    EXPECT_EQ (window.getTimerInterval (CQSPGUI::overlayTimerId), 1000);
    // Calls the timer's handler directly, so the test does not wait the full second. The handler
    // stops its own timer, which makes the delay a single shot.
    window.timerCallback (CQSPGUI::overlayTimerId);
    EXPECT_TRUE (window.loadingOverlay->isVisible());
    EXPECT_FALSE (window.isTimerRunning (CQSPGUI::overlayTimerId));
    // JUCE draws children in order, so the last child covers the others.
    EXPECT_EQ (window.getChildren().getLast(), window.loadingOverlay.get()) << "on top";
    window.setLoadingProgress (0.25f);
    EXPECT_EQ (window.loadingOverlay->progress, 0.25);

    // A load that ended within the delay never shows it.
    window.hideLoadingOverlay();
    // The delay starts while the load is still running, and the load ends before the timer fires.
    // The handler must look at the flag again and not trust the state from the start.
    window.showLoadingOverlayAfter (1000);
    plugin.isLoading = false;
    window.timerCallback (CQSPGUI::overlayTimerId);
    EXPECT_FALSE (window.loadingOverlay->isVisible());
    // A delay of zero also checks the flag, so nothing appears once loading has ended.
    window.showLoadingOverlayAfter (0);
    EXPECT_FALSE (window.loadingOverlay->isVisible());
}

TEST_F (EditorFixture, ALoadStartedAndProgressingOnAnotherThreadReachesTheEditorOnlyThroughItsPoll)
{
    auto& window = reopen();
    // Starts from a known state, overlay hidden and progress zero, so the checks after the poll
    // cannot pass on leftovers.
    window.hideLoadingOverlay();
    window.setLoadingProgress (0.0f);
    std::thread loader ([this]
    {
        // The loading thread leaves a tint and a progress value with the processor; components
        // belong to the message thread and are not touched from here.
        plugin.editorLink.reportLoadStart (0xff336699);
        (void) plugin.onLoadProgress (0.5f, "Sustain", "C4.wav");
    });
    loader.join();
    // The thread has finished, yet the editor is unchanged, because no poll has run so far.
    EXPECT_FALSE (window.isTimerRunning (CQSPGUI::overlayTimerId));
    EXPECT_EQ (window.loadingOverlay->progress, 0.0);

    // One poll takes both reports: it sets the tint, starts the overlay's delay and copies the
    // progress.
    window.timerCallback (CQSPGUI::processorPollTimerId);
    EXPECT_EQ (window.loadingOverlay->getTint(), juce::Colour (0xff336699));
    EXPECT_TRUE (window.isTimerRunning (CQSPGUI::overlayTimerId));
    EXPECT_EQ (window.getTimerInterval (CQSPGUI::overlayTimerId), CQSPGUI::loadingOverlayDelayMs);
    EXPECT_EQ (window.loadingOverlay->progress, 0.5);

    // Taken once: the next poll leaves what the editor did since alone.
    window.stopTimer (CQSPGUI::overlayTimerId);
    window.setLoadingProgress (0.75f);
    // If the start were reported again, this poll would restart the timer; if the progress were,
    // it would overwrite 0.75 with 0.5.
    window.timerCallback (CQSPGUI::processorPollTimerId);
    EXPECT_FALSE (window.isTimerRunning (CQSPGUI::overlayTimerId));
    EXPECT_EQ (window.loadingOverlay->progress, 0.75);
}

TEST_F (EditorFixture, WithNoInstrumentLoadedAFailedLoadShowsTheBuiltInPanelWithWhyUnlessTheLibraryIsEmpty)
{
    // The model's layout is much smaller than the built-in one, so the window's width later tells
    // which of the two is shown.
    testAccess (plugin.instrument).layoutXml() = "<player><label 2=\"1\" width=\"10\" height=\"10\"/></player>";
    plugin.lastLoadSucceeded = false;
    plugin.requestedInstrumentPath = "/library/Broken.qse";

    // An empty library keeps the panel that asks for a folder.
    auto& empty = reopen();
    ASSERT_NE (empty.noInstrumentsPanel, nullptr);
    EXPECT_TRUE (empty.noInstrumentsPanel->isVisible());
    EXPECT_FALSE (panel().isVisible());

    // With files in the library the editor shows the instrument panel in place of the one that
    // asks for a folder.
    plugin.instrumentFiles.add (juce::File ("/library/Broken.qse"));
    plugin.instrumentFiles.add (juce::File ("/library/Good.qse"));
    // The earlier reference is dead after this call, since the editor is created anew.
    auto& window = reopen();
    EXPECT_TRUE (panel().isVisible());
    EXPECT_EQ (window.getWidth(), 593) << "the built-in layout, not the model's";
    int nameLabels = 0;
    for (auto* label : panel().labels)
        if ((int) label->getProperties()["2"] == 1)
        {
            ++nameLabels;
            EXPECT_TRUE (label->getText().startsWith ("Broken.qse: ")) << label->getText();
        }
    // Makes sure the loop met the name label, as its check would pass unnoticed if no label had
    // that binding.
    EXPECT_EQ (nameLabels, 1);
    window.refreshControls();
    EXPECT_TRUE (panel().labels[0]->getText().startsWith ("Broken.qse: ")) << "refreshes keep the reason";
}

TEST_F (EditorFixture, TheInstrumentMenuIsFlatForOneFolderAndSplitsByFolderOtherwise)
{
    auto& window = open (MDefaultLayout::text());
    // Replaces the library with the given paths without scanning a disk, so the files need not
    // exist.
    auto setLibrary = [this] (std::initializer_list<const char*> paths)
    {
        plugin.instrumentFiles.clear();
        plugin.instrumentNames.clear();
        for (const char* path : paths)
        {
            plugin.instrumentFiles.add (juce::File (path));
            // Cuts at the last backslash, then the last slash, then the last dot. When a mark is
            // absent JUCE returns the whole text, so both path styles work:
            // "/lib/strings.v2/Cello.qse" becomes "Cello".
            const auto name = juce::String (path).fromLastOccurrenceOf ("\\", false, false)
                                  .fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
            // Names are stored under the full path as juce::File writes it, not as typed in the
            // test.
            plugin.instrumentNames.set (plugin.instrumentFiles.getLast().getFullPathName(), name);
        }
    };

    setLibrary ({ "/lib/keys/Piano.qse", "/lib/keys/Organ.qse" });
    plugin.currentInstrumentPath = "/lib/keys/Organ.qse";
    // What follows the instruments in each expected menu: a separator and then the item that opens
    // a file.
    const juce::String openFileItems = " /#0 /Open Instrument File...#" + juce::String (CQSPGUI::openInstrumentFileItemId);
    // With one folder there are no sub-menus. An id is the position in the library plus one, and
    // the tick follows the current path.
    EXPECT_EQ (describe (flatten (window.buildInstrumentMenu())), "/Piano#1 /Organ#2*" + openFileItems);

    plugin.instrumentProblems.set ("/lib/keys/Piano.qse", "magic at byte 0");
    EXPECT_EQ (describe (flatten (window.buildInstrumentMenu())), "/Piano.qse (cannot be loaded)#1 /Organ#2*" + openFileItems)
        << "a file that cannot load goes by its file name";
    plugin.instrumentProblems.clear();

    setLibrary ({ "/lib/keys/Piano.qse", "/lib/strings.v2/Cello.qse", "/lib/keys/Organ.qse" });
    // Sorting into folders leaves the ids alone: Organ is third in the library and keeps 3,
    // although it is listed before Cello with 2. The folder "strings.v2" is titled without what
    // follows the dot.
    EXPECT_EQ (describe (flatten (window.buildInstrumentMenu())),
               "/keys#0 keys/Piano#1 keys/Organ#3* /strings#0 strings/Cello#2" + openFileItems);

#if ! JUCE_WINDOWS
    // The file in the root folder gives a sub-menu with an empty title, hence "/#0" before
    // "/Top#1".
    setLibrary ({ "/Top.qse", "C:\\Library\\Winds\\Flute.qse" });
    EXPECT_EQ (describe (flatten (window.buildInstrumentMenu())), "/#0 /Top#1 /Winds#0 Winds/Flute#2" + openFileItems)
        << "stored Windows paths split at backslashes";
#endif
}

TEST_F (EditorFixture, TheGroupMenuTicksTheCurrentGroupAndChoosingSelectsIt)
{
    auto& window = open (MDefaultLayout::text());
    plugin.instrument.addGroup ("Legato");
    // Makes the first group current whatever addGroup() did, so the expected tick is certain.
    plugin.instrument.setCurrentGroup (0);
    EXPECT_EQ (describe (flatten (window.buildGroupMenu())), "/Default Group#1* /Legato#2");
}

TEST_F (EditorFixture, TheInstrumentChoosersStartWhereTheySayAndTheOpenOneRemembers)
{
    auto& window = open ("<player><label 2=\"1\" width=\"100\" height=\"20\"/><button 2=\"3\"/></player>");
    // Removes the remembered folder, so that the first chooser has to fall back to the folder of
    // the plug-in module.
    plugin.settingsFile->removeValue ("load instrument");
    const auto moduleFolder = juce::File (juce::String (qsp::thisModulePath())).getParentDirectory();
    auto& label = *panel().labels[0];

    window.mouseDoubleClick (guitest::mouseAt (label, { 5, 5 }, { 5, 5 }, 2));
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Open Instrument");
    EXPECT_EQ (dialogs.requests[0].pattern, "*.qse");
    EXPECT_EQ (dialogs.requests[0].startFolder, moduleFolder);
    // The file does not exist. The test checks just that the path is requested and, further down,
    // that its folder is remembered.
    dialogs.answer (juce::File ("/chosen/place/Harp.qse"));
    EXPECT_EQ (plugin.requestedInstrumentPath, "/chosen/place/Harp.qse");

    window.mouseDoubleClick (guitest::mouseAt (label, { 5, 5 }, { 5, 5 }, 2));
    // An answered request leaves the list, so the new one is again at index 0. It starts in the
    // folder of the file chosen before.
    EXPECT_EQ (dialogs.requests[0].startFolder, juce::File ("/chosen/place"));
    // An empty file stands for a cancelled chooser, which must leave the last request as it was.
    dialogs.answer ({}); // cancelled
    EXPECT_EQ (plugin.requestedInstrumentPath, "/chosen/place/Harp.qse");

    window.buttonClicked (panel().buttons[0]);
    EXPECT_EQ (dialogs.requests[0].title, "Load Instrument");
    // This chooser starts in the module folder even though the other one has just remembered a
    // different place.
    EXPECT_EQ (dialogs.requests[0].startFolder, moduleFolder);
    dialogs.answer (juce::File ("/elsewhere/Bell.qse"));
    EXPECT_EQ (plugin.requestedInstrumentPath, "/elsewhere/Bell.qse");
    EXPECT_EQ (plugin.settingsFile->getValue ("load instrument"), "/chosen/place") << "the load chooser remembers nothing";
}

TEST_F (EditorFixture, ADroppedInstrumentOpensAsChosenAndADroppedFolderBecomesTheLibraryAfterAsking)
{
    auto& window = open (MDefaultLayout::text());
    const auto base = juce::File::createTempFile ("drops");
    const auto folder = base.getChildFile ("library");
    ASSERT_TRUE (folder.createDirectory());
    // The ending is in capitals, so the match has to ignore case.
    const auto harp = base.getChildFile ("Harp.QSE");
    ASSERT_TRUE (harp.replaceWithText ("not read here"));
    const auto sound = base.getChildFile ("Harp.wav");
    ASSERT_TRUE (sound.replaceWithText ("not an instrument"));

    // A drag is wanted if it holds exactly one item that exists and is either an instrument file
    // or a folder. The fourth row combines two items that would each be accepted alone.
    const struct { juce::StringArray files; bool wanted; } drags[] = {
        { { harp.getFullPathName() }, true },
        { { folder.getFullPathName() }, true },
        { { sound.getFullPathName() }, false },
        { { harp.getFullPathName(), folder.getFullPathName() }, false },
        { { base.getChildFile ("Gone.qse").getFullPathName() }, false },
    };
    for (const auto& drag : drags)
        EXPECT_EQ (window.isInterestedInFileDrag (drag.files), drag.wanted) << drag.files.joinIntoString (", ");

    window.filesDropped ({ harp.getFullPathName() }, 10, 10);
    // The file holds plain text, so what is checked is the request and not a successful load. The
    // drop also stores the parent folder, as the open chooser does.
    EXPECT_EQ (plugin.requestedInstrumentPath, harp.getFullPathName());
    EXPECT_EQ (plugin.settingsFile->getValue ("load instrument"), base.getFullPathName());

    window.filesDropped ({ folder.getFullPathName() }, 10, 10);
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_TRUE (dialogs.questions[0].first.contains (folder.getFullPathName()));
    EXPECT_NE (plugin.instrumentFolders, folder.getFullPathName()) << "nothing changes before the answer";
    // The same recorded answer is called twice, first as a refusal and then as consent, so both
    // outcomes are checked with one drop.
    dialogs.questions[0].second (false);
    EXPECT_NE (plugin.instrumentFolders, folder.getFullPathName());
    dialogs.questions[0].second (true);
    EXPECT_EQ (plugin.instrumentFolders, folder.getFullPathName());
    base.deleteRecursively();
}

TEST_F (EditorFixture, TheOnScreenKeyboardPlaysOnlyWhatTheUserPlays)
{
    open (MDefaultLayout::text());
    auto& keys = panel().keyboardState;
    // Played on the test's own thread, which stands for the user at the keyboard; these two calls
    // must be queued.
    keys.noteOn (1, 64, 0.5f);
    keys.noteOff (1, 64, 0.0f);
    // The same call from another thread stands for a note that is only being mirrored. It must
    // light the key without being queued, or it would sound again.
    std::thread mirror ([&keys] { keys.noteOn (1, 65, 1.0f); });
    mirror.join();

    const auto events = takeEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].status, 0x90);
    EXPECT_EQ (events[0].data1, 64);
    // The velocity is cut and not rounded: 0.5 x 127 = 63.5 is sent as 63.
    EXPECT_EQ (events[0].data2, 63);
    EXPECT_EQ (events[1].status, 0x80);
    EXPECT_EQ (events[1].data2, 0);
    EXPECT_TRUE (keys.isNoteOn (1, 65)) << "mirrored on the keys";
}

TEST_F (EditorFixture, IncomingMidiMovesTheKeysAndNoteButtonsWithoutBeingQueuedTwice)
{
    open ("<player><keyboard/><button 2=\"10\" 10=\"60\"/></player>");
    testAccess (plugin.instrument).suspended() = true; // keep the queue for inspection
    juce::MidiBuffer midi;
    // Placed at the first sample of the 64-sample block handed over below.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    std::thread audio ([this, &midi]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        // Run on a thread of its own, as a host would, so the note can reach the editor only by
        // way of its poll.
        plugin.processBlock (buffer, midi);
    });
    audio.join();
    // The editor takes the audio thread's events at its next poll.
    EXPECT_TRUE (qsptest::pumpMessagesUntil ([this] { return panel().keyboardState.isNoteOn (1, 60); }, 2000));

    EXPECT_TRUE (panel().keyboardState.isNoteOn (1, 60));
    EXPECT_EQ (panel().buttons[0]->getState(), juce::Button::buttonDown);
    // One event is the note itself. A second would mean that lighting the key had been taken for
    // the user playing it.
    EXPECT_EQ (plugin.instrument.takeQueuedEvents().size(), 1u);
}

TEST_F (EditorFixture, ClosingTheEditorStopsTheProcessorHandingItOut)
{
    open (MDefaultLayout::text());
    // The processor keeps a plain pointer to its editor, while the test owns the object.
    EXPECT_EQ (plugin.getActiveEditor(), editorWindow.get());
    editorWindow.reset();
    // The pointer must be cleared on deletion; otherwise createEditorIfNeeded() would hand out a
    // deleted editor.
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
}

TEST (SharedLookAndFeel, SurvivesEitherInstanceClosingFirstAndKeepsMenuColoursApart)
{
    // Runs twice, so that each instance is once the first to go.
    for (const bool firstGoesFirst : { true, false })
    {
        auto first = std::make_unique<CQSP>();
        // Used as an object while an instance is alive; after the last one is gone it serves
        // merely as an address to compare with.
        auto* shared = &juce::LookAndFeel::getDefaultLookAndFeel();
        ASSERT_NE (dynamic_cast<CLookAndFeel*> (shared), nullptr);
        // Noted before any panel colour is set, to show later that neither instance's colour
        // leaked into the shared look.
        const auto sharedHighlight = shared->findColour (juce::PopupMenu::highlightedBackgroundColourId);
        auto second = std::make_unique<CQSP>();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared) << "one look for every instance";

        // Two different colours, set before the editors are created because the panels take their
        // menu colours from them.
        first->instrument.parameters().panelColour = 0xffaa2020;
        second->instrument.parameters().panelColour = 0xff2040aa;
        first->currentInstrumentPath = second->currentInstrumentPath = "/library/Test.qse";
        std::unique_ptr<juce::AudioProcessorEditor> firstEditor (first->createEditorIfNeeded());
        std::unique_ptr<juce::AudioProcessorEditor> secondEditor (second->createEditorIfNeeded());
        // Menu colours live in a look that belongs to each panel, which is what keeps the two
        // instances apart.
        auto menuHighlight = [] (juce::AudioProcessorEditor& window)
        {
            return dynamic_cast<CQSPGUI&> (window).playerPanel->menuLookAndFeel.findColour (
                juce::PopupMenu::highlightedBackgroundColourId);
        };
        EXPECT_EQ (menuHighlight (*firstEditor), juce::Colour (0xffaa2020));
        EXPECT_EQ (menuHighlight (*secondEditor), juce::Colour (0xff2040aa));
        EXPECT_EQ (shared->findColour (juce::PopupMenu::highlightedBackgroundColourId), sharedHighlight);

        // Stands for a message box: a window of no instance's editor, on the default look.
        juce::TextButton dialog ("OK");
        EXPECT_EQ (&dialog.getLookAndFeel(), shared);

        // These are references to the pointers themselves, so the resets below empty the
        // originals. The editor goes before its processor, which it still uses while closing.
        auto& leaving = firstGoesFirst ? first : second;
        auto& leavingEditor = firstGoesFirst ? firstEditor : secondEditor;
        auto& staying = firstGoesFirst ? secondEditor : firstEditor;
        leavingEditor.reset();
        leaving.reset();

        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
        EXPECT_EQ (&staying->getLookAndFeel(), shared);
        EXPECT_EQ (&dialog.getLookAndFeel(), shared);
        dialog.setSize (80, 24);
        // Drawing makes the button and the remaining editor really use the shared look, where the
        // checks above compare addresses.
        guitest::render (dialog);
        guitest::render (*staying);

        // Closes the remaining editor before its processor. One of the two processor pointers is
        // already empty, and resetting it again does nothing.
        staying.reset();
        first.reset();
        second.reset();
        EXPECT_EQ (dynamic_cast<CLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
            << "the framework's own look once no instance is left";
        // The button outlives both instances, so it must have moved to the framework's look, and
        // it has to draw with that one as well.
        EXPECT_NE (&dialog.getLookAndFeel(), shared);
        guitest::render (dialog);
    }
}
