// The plug-in's editor window: the player panel of the loaded instrument, the
// loading overlay and, with an empty library, a panel that asks for a folder. It
// listens to every control of the panel and carries out their bindings.
#pragma once

#include "engine/MLayoutBindings.h"
#include "gui/CEditorZoom.h"
#include "gui/CLoadingComponent.h"
#include "gui/CPlayerGUI.h"
#include "gui/CValuePopup.h"
#include "gui/RFaderDelegate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <limits>

class CQSP;
class MGroup;

class CQSPGUI : public juce::AudioProcessorEditor,
                public juce::MidiKeyboardState::Listener,
                public juce::Slider::Listener,
                public juce::Button::Listener,
                public juce::ComboBox::Listener,
                public juce::AsyncUpdater,
                public RFaderDelegate,
                public juce::MessageListener,
                public juce::MultiTimer,
                public juce::FileDragAndDropTarget
{
public:
    explicit CQSPGUI (CQSP* owner);
    ~CQSPGUI() override;

    static constexpr int meterTimerId = 1;
    static constexpr int overlayTimerId = 2;
    static constexpr int meterIntervalMs = 50;
    /** How often the editor takes what the audio and loading threads left for it
        (incoming MIDI to mirror, refresh requests, a load's start and progress). */
    static constexpr int processorPollTimerId = 3;
    static constexpr int processorPollIntervalMs = 10;
    /** A load shorter than this shows no overlay. */
    static constexpr int loadingOverlayDelayMs = 1000;
    /** A click on the instrument's name opens the menu only once it is clear that
        no double-click follows; the margin covers a busy message thread. */
    static constexpr int instrumentMenuTimerId = 4;
    static constexpr int doubleClickMarginMs = 60;
    /** The instrument menu's last item, after the library's instruments. */
    static constexpr int openInstrumentFileItemId = std::numeric_limits<int>::max();

    // Called by the processor, on the message thread ---------------------------------
    /** A load of an instrument of this panel colour has started: its overlay shows
        if the load takes long. */
    void loadStarted (juce::Colour panelColour);
    void setLoadingTint (juce::Colour colour);
    void showLoadingOverlayAfter (int milliseconds);
    void hideLoadingOverlay();
    void setLoadingProgress (float fraction);
    void instrumentLoaded();
    /** With no instrument ever loaded: the built-in layout, with why the file did not
        load where the instrument's name goes, so the menu still offers the others. */
    void showLoadFailure (const juce::String& path, const juce::String& reason);
    /** The note state shared by the panel's on-screen keyboards. */
    juce::MidiKeyboardState& keyboardState() { return playerPanel->keyboardState; }

    // Menus and choosers ----------------------------------------------------------------
    juce::PopupMenu buildInstrumentMenu() const;
    juce::PopupMenu buildGroupMenu() const;
    void showInstrumentMenu();
    void showGroupMenu();
    void openInstrumentChooser();
    /** Loads a file as the "Open Instrument" chooser does, and remembers its folder. */
    void openInstrumentFile (const juce::File& file);
    /** Asks, then makes the folder the library. */
    void offerLibraryFolder (const juce::File& folder);
    void loadInstrumentChooser();
    void chooseInstrumentFolder();
    void postNoteMessage (const juce::MidiMessage& midi);

    // Bindings ------------------------------------------------------------------------
    /** Indices of the groups that property "9" of the control selects; the current
        group alone when it selects none; empty without a current group. */
    juce::Array<int> getTargetGroups (const juce::Component& control) const;
    int getFirstTargetGroup (const juce::Component& control) const;
    /** The value in 0 to 1 that a knob or fader shows for the binding (0 when unlisted). */
    double getNormalisedValue (int groupIndex, const juce::var& binding) const;
    void setNormalisedValue (const juce::Array<int>& groupIndices, const juce::var& binding, double x);
    /** The knob's double-click value, -1 for none. */
    static double getResetValue (const juce::var& binding);
    void refreshKnobsAndFaders();
    void refreshCombos();
    void refreshButtons();
    void refreshInstrumentLabels();
    void refreshGroupLabels();
    void refreshControls();
    void updateMeters();
    void selectGroup (int index);

    /** Addresses from a layout open only when they are web addresses. */
    static bool isWebAddress (const juce::String& text);
    /** Opens a web address; tests put their own in place. */
    std::function<void (const juce::URL&)> openAddress = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    // Component and listeners -------------------------------------------------------------
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void handleAsyncUpdate() override;
    void faderValueChanged (RFader* fader, bool final) override;
    void handleMessage (const juce::Message& message) override;
    void timerCallback (int timerId) override;
    void visibilityChanged() override;
    /** One instrument file (".qse" in any letter case) or one folder. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** Mirrors the MIDI the audio thread queued and carries out its refresh request. */
    void pollProcessor();

    CQSP* processor;
    std::unique_ptr<CPlayerGUI> playerPanel;
    std::unique_ptr<CLoadingComponent> loadingOverlay;
    std::unique_ptr<juce::Component> noInstrumentsPanel;
    /** Reads out the knob or fader under the mouse. */
    std::unique_ptr<CValuePopup> valuePopup;
    std::unique_ptr<CEditorZoom> zoom;

    /** Scales the panels by the zoom setting and takes the scaled size. */
    void applyZoom();

private:
    void showLayout();
    void watchValues();
    void showLoadingOverlay();
    void runButtonAction (juce::Button& button, int binding);
    void toggleGroupFlag (juce::Button& button, MButtonBinding flag);
    void playNoteButton (juce::Button& button);
    void sendNote (juce::Button& button, bool on);
    void reflectMidi (const juce::MidiMessage& midi);
    void writeCombo (juce::ComboBox& combo);
    void showMenu (juce::PopupMenu menu, std::function<void (int)> chosen);
    void chooseInstrument (int id);
    juce::File moduleFolder() const;

    /** Set while the editor itself moves the on-screen keys, so the keyboard's
        listener does not queue those notes a second time. */
    bool mirroringKeys = false;
    /** Shown in the instrument-name labels instead of the name while set. */
    juce::String loadFailureText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CQSPGUI)
};
