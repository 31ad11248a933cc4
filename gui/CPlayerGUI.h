// The player panel: built from the instrument's layout document each time an
// instrument has loaded. It owns the controls, the pictures they show and the note
// state its keyboards share; the editor listens to every control.
#pragma once

#include "gui/CKnob.h"
#include "gui/CLookAndFeel.h"
#include "gui/CPlayerKeyboard.h"
#include "gui/RFader.h"
#include "gui/RLevelMeter.h"

#include <juce_audio_utils/juce_audio_utils.h>

class CQSPGUI;
class CUserDialogs;
class MInstrument;

class CPlayerGUI : public juce::Component
{
public:
    CPlayerGUI (MInstrument* instrument, CQSPGUI* editor);
    ~CPlayerGUI() override;

    /** Rebuilds the panel from the instrument's layout text and background picture. */
    void loadLayout();
    /** Builds the built-in layout with the built-in picture, whatever the model holds:
        the panel shown when no instrument could be loaded. */
    void loadDefaultLayout();
    /** The element factory: the new control, or null for an unknown tag. */
    juce::Component* createControl (const juce::XmlElement& element);
    /** The first picture whose id is `id`, or a null image. */
    juce::Image findImage (int id) const;
    void fillComboItems (juce::ComboBox& combo, const juce::XmlElement& element);
    /** Drops the pictures that no knob, button, meter or fader names. */
    void purgeUnusedImages();

    void paint (juce::Graphics& g) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    juce::MidiKeyboardState keyboardState;
    juce::OwnedArray<CPlayerKeyboard> keyboards;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::ComboBox> combos;
    juce::OwnedArray<juce::Button> buttons;
    juce::OwnedArray<RFader> faders;
    juce::OwnedArray<RLevelMeter> meters;
    juce::Array<juce::Image> images;
    juce::Array<juce::Component*> controls;
    juce::Image backgroundPicture;
    juce::String websiteUrl;
    MInstrument* instrument;
    CQSPGUI* editor;

    /** Where the layout error boxes go: the plug-in instance's dialogs. */
    CUserDialogs* dialogs = nullptr;
    /** The look of this panel's popup menus: highlighted in the instrument's own
        colour without changing the look that other instances share. */
    CLookAndFeel menuLookAndFeel;

private:
    void clearLayout();
    void buildLayout (const std::vector<uint8_t>& encodedBackground, const std::string& layoutText);
    /** Shows why the layout is not built; the panel stays empty. */
    void refuseLayout (const juce::String& title, const juce::String& reason);
    void readImages (const juce::XmlElement& element, juce::int64& budget);
    void applyAttributes (juce::Component& control, const juce::XmlElement& element);
    /** Properties "2" (binding; a keyboard's channel) and "9" (target groups). */
    static void applyBinding (juce::Component& control, const juce::XmlElement& element);
    void applyMenuColours (juce::Colour panelColour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPlayerGUI)
};
