/*
 * Runs the plug-in's editor window and carries state both ways between it and the processor. A
 * polling timer picks up what other threads leave in the processor's editorLink (MIDI, refresh
 * requests, load start and progress), and pollProcessor turns it into key movements, control
 * refreshes and the loading overlay. In the other direction, menus, choosers and dropped files end
 * in loadInstrument or scanInstrumentFolders, and the on-screen keys in addEvent. A finished load
 * is shown through instrumentLoaded, which lays out the panel and rescales the window. Menu and
 * dialog callbacks hold a SafePointer, since the editor may close before they run.
 */
#include "gui/CQSPGUI.h"

#include "gui/CValueText.h"
#include "platform/QspPlatform.h"
#include "processor/CInstrumentText.h"
#include "processor/CNoteButtonMessage.h"
#include "processor/CQSP.h"

#include <cmath>

namespace
{
/** Shown instead of the player while the library holds no instrument. */
class NoInstrumentsPanel : public juce::Component
{
public:
    // The label's area overlaps the button, so the button is added last: it then lies in front and
    // receives the clicks.
    explicit NoInstrumentsPanel (std::function<void()> chooseFolder)
    {
        label.setJustificationType (juce::Justification::centred);
        chooseButton.onClick = std::move (chooseFolder);
        addAndMakeVisible (label);
        addAndMakeVisible (chooseButton);
    }

    void resized() override
    {
        // In a 600 x 250 panel the label covers the top 190 pixels and centres its text at 95,
        // above the button, which spans 110 to 140.
        label.setBounds (0, 0, getWidth(), getHeight() - 60);
        chooseButton.setBounds (getLocalBounds().withSizeKeepingCentre (150, 30));
    }

    juce::Label label { {}, "Cannot find any instruments." };
    juce::TextButton chooseButton { "Choose folder..." };
};

// Stored instrument paths may come from Windows: on POSIX both separators count.
int lastSeparator (const juce::String& path)
{
#if JUCE_WINDOWS
    return path.lastIndexOfChar ('\\');
#else
    // lastIndexOfChar gives -1 for a missing character, so the larger value is the last separator
    // of either kind, or -1 when there is none.
    return juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
#endif
}

// Gives the part of a path before its last separator, by which buildInstrumentMenu groups files:
// "/Lib/Keys/Piano.qse" gives "/Lib/Keys". A path without a separator is its own key.
juce::String folderKey (const juce::String& path)
{
    const int separator = lastSeparator (path);
    if (separator < 0)
        return path;
    // For a file in the root, such as "/Piano.qse", the separator itself is kept, so the key is
    // "/" and not an empty string.
    return separator == 0 ? path.substring (0, 1) : path.substring (0, separator);
}

const juce::String notLoadableMark (" (cannot be loaded)");
// Settings key under which openInstrumentFile stores the folder of the last file and from which
// openInstrumentChooser takes its starting folder.
const juce::String openFolderKeyName ("load instrument");
// hasFileExtension ignores letter case, as the library's scan does.
const juce::String instrumentExtension (".qse");

// Both shapes of the instrument menu end with this item. Its id is the largest int, which keeps it
// apart from the library items, whose ids are list position + 1.
void addOpenFileItem (juce::PopupMenu& menu)
{
    menu.addSeparator();
    menu.addItem (CQSPGUI::openInstrumentFileItemId, "Open Instrument File...");
}

// Turns a folder key into a submenu title: the last path part, cut at its last dot, so
// "/Lib/Keys.v2" shows as "Keys". Without a separator the -1 becomes 0 and the whole key is used.
juce::String folderTitle (const juce::String& key)
{
    const auto name = key.substring (lastSeparator (key) + 1);
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}
} // namespace

// Builds the window in an order that later steps rely on: the panel before the popup and zoom that
// refer to it, those two before applyZoom, and the overlay before showLayout, which uses it
// without a null test. Polling starts after that, so pollProcessor finds the panel and the overlay
// in place.
CQSPGUI::CQSPGUI (CQSP* owner) : juce::AudioProcessorEditor (owner), processor (owner)
{
    setSize (600, 250);

    playerPanel = std::make_unique<CPlayerGUI> (&processor->instrument, this);
    playerPanel->dialogs = processor->dialogs;
    addAndMakeVisible (*playerPanel);

    // The popup gets its text from this callback. A control that drives several groups reads out
    // the first of them, and a reading without a name shows its value alone.
    valuePopup = std::make_unique<CValuePopup> ([this] (const juce::Component& control)
    {
        const auto reading = CValueText::describe (*processor, control, getFirstTargetGroup (control));
        return reading.name.isEmpty() ? reading.value : reading.name + ": " + reading.value;
    }, *playerPanel);
    addChildComponent (*valuePopup);
    zoom = std::make_unique<CEditorZoom> (processor->settingsFile.get(), *this, [this] { applyZoom(); });
    zoom->menuLook = &playerPanel->menuLookAndFeel;
    // The second argument makes the zoom object hear mouse events on nested child components too,
    // not just on the editor's own background.
    addMouseListener (zoom.get(), true);

    if (processor->instrumentFiles.isEmpty())
    {
        // The player panel stays built but hidden, because other methods use it without a null
        // test. showLayout swaps the two panels.
        noInstrumentsPanel = std::make_unique<NoInstrumentsPanel> ([this] { chooseInstrumentFolder(); });
        noInstrumentsPanel->setBounds (0, 0, 600, 250);
        addAndMakeVisible (*noInstrumentsPanel);
        playerPanel->setVisible (false);
    }
    applyZoom();

    // Before the look at the load: a load is marked as running before it reports.
    processor->editorLink.discardLoadReports();
    loadingOverlay = std::make_unique<CLoadingComponent>();
    // A load that is already running when the window opens shows its overlay at once, without the
    // delay that loadStarted applies.
    if (processor->isLoading)
        showLoadingOverlay();

    // While a load is running neither branch is taken, since the groups and the name may still be
    // changing. The layout then waits for instrumentLoaded.
    if (! processor->isLoading && processor->getCurrentInstrumentPath().isNotEmpty())
        showLayout();
    else if (! processor->isLoading && ! processor->lastLoadSucceeded)
        showLoadFailure (processor->getRequestedInstrumentPath(), processor->lastLoadFailure());

    // MIDI queued before this point is dropped before the link is told that the editor shows, so
    // old notes do not move the keys of a new window.
    processor->editorLink.discardMidi();
    processor->editorLink.setShowing (isVisible());
    startTimer (processorPollTimerId, processorPollIntervalMs);

    // After a failed load, opening the editor brings back the last good instrument.
    // Asked for once the editor is made: the framework holds the processor's editor
    // lock while it makes it, and a load request reaches for that lock while it
    // holds the request lock that a host thread's request may hold already.
    if (! processor->lastLoadSucceeded)
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<CQSPGUI> (this)]
        {
            if (editor != nullptr)
                editor->processor->loadInstrument (-1, editor->processor->getCurrentInstrumentPath(), {}, false);
        });
}

CQSPGUI::~CQSPGUI()
{
    // The audio thread reaches the editor only through the processor's link, which
    // stops mirroring here; the loading thread through getActiveEditor().
    processor->editorLink.setShowing (false);
    processor->editorBeingDeleted (this);
    // The instance's boxes and choosers close while the host's window still exists.
    processor->dialogs->closeAll();

    // The constructor registered the zoom object as a mouse listener. It is taken off here, while
    // it still exists, because the members are destroyed only after this body.
    removeMouseListener (zoom.get());
    loadingOverlay.reset();
    removeAllChildren();
    noInstrumentsPanel.reset();
    // The controls go first: they hold the popup as a mouse listener.
    playerPanel.reset();
    valuePopup.reset();
}

void CQSPGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffd3d3d3));
}

// Puts the current instrument's layout on screen. The layout has to be loaded before applyZoom can
// take its size, before watchValues can register its knobs and faders and before refreshControls
// can fill in their values.
void CQSPGUI::showLayout()
{
    valuePopup->hide();
    playerPanel->loadLayout();
    playerPanel->setTopLeftPosition (0, 0);
    applyZoom();
    watchValues();
    refreshControls();
    setResizable (false, false);
    // The meters start with the first layout shown here. After a later load the same timer id is
    // just restarted, so no second meter timer appears.
    startTimer (meterTimerId, meterIntervalMs);
    playerPanel->setVisible (true);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setVisible (false);
    if (loadingOverlay->isVisible())
        loadingOverlay->setBounds (getLocalBounds());
}

// Scales the panels and then sizes the window to match. It also runs as the zoom object's
// callback, and it runs once in the constructor before the overlay exists, hence the null test on
// the overlay.
void CQSPGUI::applyZoom()
{
    const float scale = zoom->getScale();
    const auto transform = juce::AffineTransform::scale (scale);
    // Scaled as components, so vector parts are drawn at the zoomed size and
    // pictures are resampled from their own pixels, a double-resolution picture
    // at its full resolution from 200 % on.
    playerPanel->setTransform (transform);
    valuePopup->setTransform (transform);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setTransform (transform);

    // A layout that failed leaves the panel without a size: keep the window usable.
    auto content = playerPanel->getBounds().isEmpty() ? juce::Rectangle<int> (600, 250) : playerPanel->getLocalBounds();
    // Rounded up, so the scaled panel's last row and column are never cut off.
    setSize ((int) std::ceil ((float) content.getWidth() * scale), (int) std::ceil ((float) content.getHeight() * scale));
    if (loadingOverlay != nullptr && loadingOverlay->isVisible())
        loadingOverlay->setBounds (getLocalBounds());
}

void CQSPGUI::watchValues()
{
    valuePopup->setColours (playerPanel->menuLookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId),
                            playerPanel->menuLookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId));
    for (auto* knob : playerPanel->knobs)
        valuePopup->watch (*knob);
    for (auto* fader : playerPanel->faders)
        valuePopup->watch (*fader);
}

void CQSPGUI::instrumentLoaded()
{
    // Cleared before showLayout, whose refresh would otherwise write the old failure text into the
    // name labels again.
    loadFailureText.clear();
    showLayout();
}

void CQSPGUI::showLoadFailure (const juce::String& path, const juce::String& reason)
{
    // An empty library keeps its own panel, which asks for a folder.
    if (processor->instrumentFiles.isEmpty())
        return;
    // With no reason given, a file Piano.qse yields "Piano.qse: cannot be loaded". The text has to
    // be set before refreshControls, which copies it into the instrument-name labels.
    loadFailureText = juce::File (path).getFileName() + ": " + (reason.isNotEmpty() ? reason : juce::String ("cannot be loaded"));
    playerPanel->loadDefaultLayout();
    setSize (playerPanel->getWidth(), playerPanel->getHeight());
    playerPanel->setTopLeftPosition (0, 0);
    refreshControls();
    playerPanel->setVisible (true);
    if (noInstrumentsPanel != nullptr)
        noInstrumentsPanel->setVisible (false);
}

// Loading overlay -------------------------------------------------------------------------

void CQSPGUI::loadStarted (juce::Colour panelColour)
{
    setLoadingTint (panelColour);
    showLoadingOverlayAfter (loadingOverlayDelayMs);
}

void CQSPGUI::setLoadingTint (juce::Colour colour)
{
    loadingOverlay->setTint (colour);
}

// A positive delay arms a timer whose callback checks again whether the load still runs, so a load
// that ends sooner never brings up the overlay. Zero or less shows it at once, but only during a
// load.
void CQSPGUI::showLoadingOverlayAfter (int milliseconds)
{
    if (milliseconds > 0)
    {
        // A second call starts the wait afresh instead of keeping the earlier deadline.
        stopTimer (overlayTimerId);
        startTimer (overlayTimerId, milliseconds);
    }
    else if (processor->isLoading)
    {
        showLoadingOverlay();
    }
}

void CQSPGUI::showLoadingOverlay()
{
    loadingOverlay->setVisible (true);
    // addChildComponent leaves the visible flag as it is, so the flag set just before decides.
    // Calling this while the overlay is already a child is harmless, and toFront then lifts it
    // above the panel without taking keyboard focus.
    addChildComponent (*loadingOverlay);
    loadingOverlay->toFront (false);
    loadingOverlay->setBounds (getLocalBounds());
}

void CQSPGUI::hideLoadingOverlay()
{
    loadingOverlay->setVisible (false);
    // Only the parent link is undone. The unique_ptr still owns the overlay, so it can be shown
    // again for the next load.
    removeChildComponent (loadingOverlay.get());
    // Stops a delayed overlay that is still pending, which could otherwise appear during a load
    // that starts soon after this one.
    stopTimer (overlayTimerId);
}

void CQSPGUI::setLoadingProgress (float fraction)
{
    loadingOverlay->progress = fraction;
}

void CQSPGUI::visibilityChanged()
{
    processor->editorLink.setShowing (isVisible());
}

// Runs on the timer every 10 ms and takes over what other threads left in the link. Each take call
// reports whether there was anything, so an idle poll changes nothing. The load start is handled
// before the progress, so tint and delay are set before the fraction.
void CQSPGUI::pollProcessor()
{
    processor->editorLink.drainMidi ([this] (const CEditorLink::Midi& event)
    {
        const juce::MidiMessage midi (event.bytes, event.size);
        if (playerPanel != nullptr)
        {
            // Already queued on the instrument: the keys only show it.
            const juce::ScopedValueSetter<bool> mirroring (mirroringKeys, true);
            // The keyboard state calls handleNoteOn or handleNoteOff from inside this call, and
            // both return early while mirroringKeys is set. The setter restores the old value at
            // the end of the block.
            playerPanel->keyboardState.processNextMidiEvent (midi);
        }
        // Called directly, not posted, so the note is reflected on the panel within the same poll.
        handleMessage (CNoteButtonMessage (midi));
    });
    // Several requests that arrive before handleAsyncUpdate runs are merged into one refresh.
    if (processor->editorLink.takeRefreshRequest())
        triggerAsyncUpdate();
    if (std::uint32_t panelColour = 0; processor->editorLink.takeLoadStart (panelColour))
        loadStarted (juce::Colour (panelColour));
    if (float fraction = 0.0f; processor->editorLink.takeLoadProgress (fraction))
        setLoadingProgress (fraction);
}

void CQSPGUI::timerCallback (int timerId)
{
    if (timerId == processorPollTimerId)
    {
        pollProcessor();
    }
    else if (timerId == meterTimerId)
    {
        updateMeters();
    }
    else if (timerId == instrumentMenuTimerId)
    {
        // These timers repeat until stopped, so a timer meant to fire once has to stop itself.
        stopTimer (instrumentMenuTimerId);
        showInstrumentMenu();
    }
    else if (timerId == overlayTimerId)
    {
        if (processor->isLoading)
            showLoadingOverlay();
        stopTimer (overlayTimerId);
    }
}

void CQSPGUI::handleAsyncUpdate()
{
    // A refresh that was requested before a load began is dropped here.
    if (! processor->isLoading && playerPanel != nullptr)
        refreshControls();
}

// Mouse, menus and choosers ---------------------------------------------------------------

void CQSPGUI::mouseDown (const juce::MouseEvent& e)
{
    // A right-click opens the editor's context menu instead.
    if (e.mods.isPopupMenu())
        return;
    // Property "2" holds a control's binding number. Components without one give a void value,
    // which isInt rejects, so clicks on them do nothing here.
    const auto& binding = e.eventComponent->getProperties()["2"];
    if (! binding.isInt())
        return;
    if ((int) binding == storedNumber (MLabelBinding::instrumentName))
    {
        // The second click of a double-click is no reason for a menu.
        if (e.getNumberOfClicks() > 1)
            stopTimer (instrumentMenuTimerId);
        else
            startTimer (instrumentMenuTimerId, juce::MouseEvent::getDoubleClickTimeout() + doubleClickMarginMs);
    }
    else if ((int) binding == storedNumber (MLabelBinding::groupName))
    {
        showGroupMenu();
    }
}

void CQSPGUI::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto& binding = e.eventComponent->getProperties()["2"];
    if (binding.isInt() && (int) binding == storedNumber (MLabelBinding::instrumentName))
    {
        // The first click of the pair armed the menu timer. It must not fire while the chooser is
        // open.
        stopTimer (instrumentMenuTimerId);
        openInstrumentChooser();
    }
}

// Builds a flat list when the files share one folder, or one submenu per folder in the order the
// folders first appear. Item ids are the position in instrumentFiles plus 1, because a menu result
// of 0 means that nothing was chosen.
juce::PopupMenu CQSPGUI::buildInstrumentMenu() const
{
    const auto& files = processor->instrumentFiles;
    juce::StringArray keys;
    for (const auto& file : files)
        keys.addIfNotAlreadyThere (folderKey (file.getFullPathName()));

    auto addItem = [this] (juce::PopupMenu& menu, int id, const juce::String& path)
    {
        // A file that cannot load goes by its file name; choosing it says why.
        if (processor->instrumentProblem (path).isNotEmpty())
            menu.addItem (id, juce::File (path).getFileName() + notLoadableMark, true, false);
        else
            menu.addItem (id, processor->instrumentNames[path], true, path == processor->getCurrentInstrumentPath());
    };

    juce::PopupMenu menu;
    if (keys.size() <= 1)
    {
        for (int i = 0; i < files.size(); ++i)
            addItem (menu, i + 1, files.getReference (i).getFullPathName());
        addOpenFileItem (menu);
        return menu;
    }

    for (const auto& key : keys)
    {
        juce::PopupMenu folder;
        for (const auto& file : files)
        {
            const auto path = file.getFullPathName();
            if (folderKey (path) != key)
                continue;
            int position = 0;
            // The search stops at the latest at the file itself, since path comes from the same
            // list. Of paths that differ only in letter case, the first position is used.
            while (! files.getReference (position).getFullPathName().equalsIgnoreCase (path))
                ++position;
            // The id counts through the whole library, not within the submenu: the file at index 4
            // gets id 5 in whichever folder it appears.
            addItem (folder, position + 1, path);
        }
        menu.addSubMenu (folderTitle (key), folder);
    }
    addOpenFileItem (menu);
    return menu;
}

juce::PopupMenu CQSPGUI::buildGroupMenu() const
{
    juce::PopupMenu menu;
    const auto groups = processor->instrument.viewGroups();
    const auto* current = groups.current();
    for (int i = 0; i < groups.count(); ++i)
    {
        const auto* group = groups.at (i);
        // Ids start at 1 here too, and showGroupMenu takes the 1 off again before selectGroup.
        menu.addItem (i + 1, CInstrumentText::fromBytes (group->name), true, group == current);
    }
    return menu;
}

// Shows a menu without blocking. The callback runs later and drops the result when the editor is
// gone or nothing was picked, so the callers' lambdas may capture this directly.
void CQSPGUI::showMenu (juce::PopupMenu menu, std::function<void (int)> chosen)
{
    // This panel's own menu look; the menu closes when this editor goes.
    menu.setLookAndFeel (&playerPanel->menuLookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [editor = juce::Component::SafePointer<CQSPGUI> (this), chosen] (int result)
                        {
                            if (editor != nullptr && result > 0)
                                chosen (result);
                        });
}

void CQSPGUI::showInstrumentMenu()
{
    showMenu (buildInstrumentMenu(), [this] (int id) { chooseInstrument (id); });
}

void CQSPGUI::chooseInstrument (int id)
{
    // Tested first, because this id is no position in the library.
    if (id == openInstrumentFileItemId)
        return openInstrumentChooser();

    juce::String path;
    if (juce::isPositiveAndBelow (id - 1, processor->instrumentFiles.size()))
        path = processor->instrumentFiles.getReference (id - 1).getFullPathName();
    // A file with a known problem gets a message with the reason and is not requested, so the
    // current instrument stays.
    if (const auto problem = processor->instrumentProblem (path); problem.isNotEmpty())
        return processor->dialogs->showMessage (processor->pluginName,
                                                "Unable to load this instrument: " + path + "\n" + problem);
    processor->loadInstrument (id - 1, {}, {}, false);
}

void CQSPGUI::showGroupMenu()
{
    // No menu while a load replaces the groups.
    if (! processor->instrument.viewGroups().available())
        return;
    showMenu (buildGroupMenu(), [this] (int id) { selectGroup (id - 1); });
}

juce::File CQSPGUI::moduleFolder() const
{
    return juce::File (juce::String::fromUTF8 (qsp::thisModulePath().c_str())).getParentDirectory();
}

void CQSPGUI::openInstrumentChooser()
{
    // Nothing is remembered before the first file has been opened. An absent or relative entry
    // falls back to the folder that holds the plug-in's own module.
    const auto remembered = processor->settingsFile->getValue (openFolderKeyName);
    const auto start = juce::File::isAbsolutePath (remembered) ? juce::File (remembered) : moduleFolder();

    processor->dialogs->chooseFile ("Open Instrument", start, "*.qse",
        [editor = juce::Component::SafePointer<CQSPGUI> (this)] (const juce::File& file)
        {
            // An empty File, as a cancelled chooser gives, is ignored.
            if (editor != nullptr && file != juce::File())
                editor->openInstrumentFile (file);
        });
}

void CQSPGUI::openInstrumentFile (const juce::File& file)
{
    processor->loadInstrument (-1, file.getFullPathName(), {}, false);
    // Stored without looking at the outcome of the load, so the chooser returns to this folder
    // even after a file that failed.
    processor->settingsFile->setValue (openFolderKeyName, file.getParentDirectory().getFullPathName());
}

bool CQSPGUI::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A juce::File may only be made from an absolute path, hence the test before the constructor
    // below.
    if (files.size() != 1 || ! juce::File::isAbsolutePath (files[0]))
        return false;
    const juce::File file (files[0]);
    return file.isDirectory() || (file.existsAsFile() && file.hasFileExtension (instrumentExtension));
}

void CQSPGUI::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop goes through the same test as the drag, so exactly one path is present when
    // files[0] is read.
    if (! isInterestedInFileDrag (files))
        return;
    const juce::File file (files[0]);
    if (file.isDirectory())
        offerLibraryFolder (file);
    else
        openInstrumentFile (file);
}

void CQSPGUI::offerLibraryFolder (const juce::File& folder)
{
    processor->dialogs->ask (processor->pluginName,
                             "Use this folder as the instrument library?\n" + folder.getFullPathName(),
        [editor = juce::Component::SafePointer<CQSPGUI> (this), folder] (bool yes)
        {
            // The folder is looked up again, because it may have been removed while the question
            // was open.
            if (editor != nullptr && yes && folder.isDirectory())
                editor->processor->scanInstrumentFolders (folder.getFullPathName());
        });
}

// Unlike openInstrumentChooser, this starts in the module's folder each time and does not remember
// where the file came from.
void CQSPGUI::loadInstrumentChooser()
{
    processor->dialogs->chooseFile ("Load Instrument", moduleFolder(), "*.qse",
        [editor = juce::Component::SafePointer<CQSPGUI> (this)] (const juce::File& file)
        {
            if (editor != nullptr && file != juce::File())
                editor->processor->loadInstrument (-1, file.getFullPathName(), {}, false);
        });
}

void CQSPGUI::chooseInstrumentFolder()
{
    processor->dialogs->chooseFolder ("Locate instrument folder",
                                      juce::File::getSpecialLocation (juce::File::userHomeDirectory),
        [editor = juce::Component::SafePointer<CQSPGUI> (this)] (const juce::File& folder)
        {
            if (editor != nullptr && folder != juce::File() && folder.isDirectory())
                editor->processor->scanInstrumentFolders (folder.getFullPathName());
        });
}

// On-screen keyboard and note messages --------------------------------------------------------

void CQSPGUI::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // Other threads only mirror incoming MIDI on the keys: it is already queued.
    if (mirroringKeys || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    // JUCE numbers channels from 1 and the event from 0. Velocity is scaled from 0 to 1 and cut to
    // an integer: channel 1 at 0.5 is sent as channel 0 with velocity 63.
    processor->instrument.addEvent (0x90, midiChannel - 1, midiNoteNumber, (int) (velocity * 127.0f), -1);
}

void CQSPGUI::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    if (mirroringKeys || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    // The release velocity is not used; the event carries 0.
    processor->instrument.addEvent (0x80, midiChannel - 1, midiNoteNumber, 0, -1);
}

void CQSPGUI::postNoteMessage (const juce::MidiMessage& midi)
{
    // postMessage takes ownership of the new object. handleMessage receives it later on the
    // message thread, so the caller does not wait for the panel.
    postMessage (new CNoteButtonMessage (midi));
}

void CQSPGUI::handleMessage (const juce::Message& message)
{
    // Reached both from posted messages and directly from pollProcessor. Messages of another type
    // are ignored.
    if (const auto* note = dynamic_cast<const CNoteButtonMessage*> (&message); note != nullptr && playerPanel != nullptr)
        reflectMidi (note->message);
}
