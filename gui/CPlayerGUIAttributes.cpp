// Applying a control element's attributes, in their fixed order, and keeping each
// in the control's properties under its own name.
#include "gui/CPlayerGUI.h"

#include "gui/RVUMeter.h"
#include "platform/QspLimits.h"

namespace
{
// The colour ids a layout may set, in the order they are applied; the attribute
// that sets one is named by the id plus 100.
const int layoutColourIds[] = {
    juce::Slider::rotarySliderOutlineColourId,
    juce::Slider::rotarySliderFillColourId,
    juce::TextButton::buttonColourId,
    juce::TextButton::buttonOnColourId,
    juce::Label::textColourId,
    juce::MidiKeyboardComponent::whiteNoteColourId,
    juce::MidiKeyboardComponent::blackNoteColourId,
    juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
    juce::MidiKeyboardComponent::keyDownOverlayColourId,
    juce::MidiKeyboardComponent::keySeparatorLineColourId,
    juce::ComboBox::textColourId,
    juce::ComboBox::outlineColourId,
    juce::ComboBox::buttonColourId,
    juce::ComboBox::arrowColourId,
    juce::ComboBox::backgroundColourId,
};

juce::Identifier id (const char* name) { return juce::Identifier (name); }

/** "a,b" as two integers; text without a comma gives b = 0. */
std::pair<int, int> readRange (const juce::String& text)
{
    // "36,96" gives 36 and 96. For "36" the second part is an empty string, which reads as 0.
    return { text.upToFirstOccurrenceOf (",", false, false).getIntValue(),
             text.fromFirstOccurrenceOf (",", false, false).getIntValue() };
}

void applyBounds (juce::Component& control, const juce::XmlElement& element)
{
    // Positions and sizes from a file: kept within reach of a sane panel.
    const int limit = qsp::limits::maxPanelSide;
    // Positions may be negative, so a control can lie partly outside the panel; sizes stop at 0.
    // An element without these attributes gets a 50 x 50 control in the top left corner.
    control.setBounds (juce::jlimit (-limit, limit, element.getIntAttribute ("x", 0)),
                       juce::jlimit (-limit, limit, element.getIntAttribute ("y", 0)),
                       juce::jlimit (0, limit, element.getIntAttribute ("width", 50)),
                       juce::jlimit (0, limit, element.getIntAttribute ("height", 50)));
}

void applyJustification (juce::Component& control, const juce::XmlElement& element)
{
    auto* label = dynamic_cast<juce::Label*> (&control);
    if (label == nullptr)
        return;
    // The number holds JUCE's Justification flags, for example 36 for centred (4 horizontally + 32
    // vertically). A missing attribute counts as 0 and replaces the label's default too.
    const int flags = element.getIntAttribute ("5", 0);
    if (label->getJustificationType().getFlags() != flags)
    {
        label->setJustificationType (juce::Justification (flags));
        label->repaint();
    }
    label->getProperties().set (id ("5"), flags);
}

void applyFont (juce::Component& control, const juce::XmlElement& element)
{
    const auto typeface = element.getStringAttribute ("6", "<Sans-Serif>");
    // The limits keep the height positive: "0" becomes 0.1. Property "7" holds the limited height,
    // while "6" holds the typeface as read, even when it is empty and the label uses the default
    // sans serif.
    const double height = juce::jlimit (0.1, 10000.0, element.getDoubleAttribute ("7", 12.0));
    if (auto* label = dynamic_cast<juce::Label*> (&control))
        label->setFont (juce::Font (typeface.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : typeface,
                                    "Regular", (float) height));
    control.getProperties().set (id ("6"), typeface);
    control.getProperties().set (id ("7"), height);
}

void applyRange (juce::Component& control, const juce::XmlElement& element)
{
    const auto text = element.getStringAttribute ("4");
    if (text.isEmpty())
        return;
    const auto [a, b] = readRange (text);

    if (auto* keyboard = dynamic_cast<CPlayerKeyboard*> (&control))
    {
        // Notes are limited to 0..127 and put in order below: "96,36" shows 36 to 96, and "36"
        // alone, read as 36 and 0, shows 0 to 36.
        const int low = juce::jlimit (0, 127, a), high = juce::jlimit (0, 127, b);
        if (low != keyboard->getRangeStart() || high != keyboard->getRangeEnd())
            keyboard->setAvailableRange (juce::jmin (low, high), juce::jmax (low, high));
    }
    else if (auto* meter = dynamic_cast<RLevelMeter*> (&control))
    {
        // For a meter the pair is in decibels, lowest first, and is passed on without limiting or
        // sorting. The cast also matches RVUMeter.
        meter->setMinimumDb ((float) a);
        meter->setMaximumDb ((float) b);
    }
    control.getProperties().set (id ("4"), text);
}

void applyNote (juce::Component& control, const juce::XmlElement& element)
{
    const auto text = element.getStringAttribute ("10");
    if (dynamic_cast<juce::Button*> (&control) == nullptr || text.isEmpty())
        return;
    const int note = text.getIntValue();
    // Zero stands for note 60, and so does text that does not start with a number, since it reads
    // as 0.
    control.getProperties().set (id ("10"), note == 0 ? 60 : note);
}

void applyColours (juce::Component& control, const juce::XmlElement& element)
{
    for (const int colourId : layoutColourIds)
    {
        // Label::textColourId, 16777857, is therefore set by the attribute "16777957". Colours are
        // set whatever the control's type; one that does not look up an id is unaffected by it.
        const auto name = juce::String (colourId + 100);
        const auto text = element.getStringAttribute (name);
        if (text.isEmpty())
            continue;
        // Eight hex digits, alpha first: "ff336699" is opaque, while "336699" has alpha 0 and is
        // fully transparent.
        const auto argb = (juce::uint32) text.getHexValue32();
        control.setColour (colourId, juce::Colour (argb));
        control.getProperties().set (juce::Identifier (name), juce::String::toHexString ((int) argb));
    }
}

void applyText (juce::Component& control, const juce::XmlElement& element)
{
    // Tests for presence, not for empty text, so that an empty "8" can clear a caption.
    if (! element.hasAttribute ("8"))
        return;
    const auto text = element.getStringAttribute ("8");
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        button->setButtonText (text);
    else if (auto* label = dynamic_cast<juce::Label*> (&control))
        label->setText (text, juce::dontSendNotification);
    control.getProperties().set (id ("8"), text);
}

void applyFlag (juce::Component& control, const juce::XmlElement& element)
{
    // One attribute with a meaning for each control type. It is applied even when missing, as
    // false: a keyboard then hides its note names although showNoteNames starts as true, and a
    // fader is vertical.
    const bool flag = element.getBoolAttribute ("3");
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        button->setClickingTogglesState (flag);
    else if (auto* keyboard = dynamic_cast<CPlayerKeyboard*> (&control))
        keyboard->setShowNoteNames (flag);
    else if (auto* meter = dynamic_cast<RLevelMeter*> (&control))
        meter->setFading (flag);
    else if (auto* fader = dynamic_cast<RFader*> (&control))
        fader->setVertical (! flag);
    control.repaint();
    control.getProperties().set (id ("3"), flag);
}

void applyFrames (juce::Component& control, const juce::XmlElement& element)
{
    const int frames = element.getIntAttribute ("11", 0);
    if (frames == 0)
        return;
    // Stored for every control type, even when the count is not applied below: a VU meter given 1
    // frame keeps its own count but has 1 in its properties.
    control.getProperties().set (id ("11"), frames);
    if (auto* vu = dynamic_cast<RVUMeter*> (&control); vu != nullptr && frames >= 2)
        vu->setNumFrames (frames);
    else if (auto* knob = dynamic_cast<CKnob*> (&control); knob != nullptr && frames >= 1)
        knob->setNumFrames (frames);
}
} // namespace

void CPlayerGUI::applyBinding (juce::Component& control, const juce::XmlElement& element)
{
    // A missing attribute gives -1 and stores nothing. Text that does not start with a number
    // reads as 0 and is stored as binding 0, so the text branch below is reached by negative
    // values, such as "-1".
    const int binding = element.getIntAttribute ("2", -1);
    if (binding >= 0)
    {
        control.getProperties().set (id ("2"), binding);
        // For a keyboard the binding is the MIDI channel, limited to 1..16: 0 selects channel 1
        // and 20 selects channel 16, while property "2" keeps the number as given.
        if (auto* keyboard = dynamic_cast<CPlayerKeyboard*> (&control); keyboard != nullptr && binding != keyboard->getMidiChannel())
            keyboard->setMidiChannel (juce::jlimit (1, 16, binding));
    }
    else if (const auto text = element.getStringAttribute ("2"); text.isNotEmpty())
    {
        control.getProperties().set (id ("2"), text);
    }

    // "-1" is the same as leaving the attribute out: property "9" is then not set.
    const auto targets = element.getStringAttribute ("9", "-1");
    if (targets != "-1")
        control.getProperties().set (id ("9"), targets);
}

void CPlayerGUI::applyAttributes (juce::Component& control, const juce::XmlElement& element)
{
    // Runs after createControl and before the control joins the panel. Each step tests the
    // control's type itself, so all of them can be called for any control. For a combo,
    // applyBinding has already run in fillComboItems; repeating it stores the same values.
    applyBounds (control, element);
    applyJustification (control, element);
    applyFont (control, element);
    applyRange (control, element);
    applyNote (control, element);
    applyColours (control, element);
    applyText (control, element);
    applyFlag (control, element);
    applyBinding (control, element);
    applyFrames (control, element);
}
