/*
 * Turns an instrument's layout XML and background picture into the live controls of the player
 * panel. Both loaders clear the old panel and hand over to buildLayout, which checks the text,
 * reads the pictures under a shared pixel budget, creates the controls and applies their
 * attributes. Typed arrays own the controls, while the property "1" ties a control to a picture
 * id, which the purge at the end relies on. Controls are wired to the editor as they are created,
 * and the keyboards share one note state.
 */
#include "gui/CPlayerGUI.h"

#include "engine/MDefaultLayout.h"
#include "engine/MInstrument.h"
#include "engine/MRelaxed.h"
#include "gui/CComboItems.h"
#include "gui/CLayoutBounds.h"
#include "gui/CLayoutText.h"
#include "gui/CPictures.h"
#include "gui/CQSPGUI.h"
#include "gui/RVUMeter.h"
#include "platform/QspLimits.h"
#include "processor/CInstrumentText.h"
#include "processor/CUserDialogs.h"

CPlayerGUI::CPlayerGUI (MInstrument* playedInstrument, CQSPGUI* listeningEditor)
    : instrument (playedInstrument), editor (listeningEditor)
{
    if (editor != nullptr)
        keyboardState.addListener (editor);
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xffd3d3d3));
    setOpaque (true);
}

CPlayerGUI::~CPlayerGUI()
{
    if (editor != nullptr)
        keyboardState.removeListener (editor);
    clearLayout();
}

void CPlayerGUI::clearLayout()
{
    removeAllChildren();
    // The plain pointers in controls go before the arrays that own the components, so none of them
    // outlives what it points to.
    controls.clear();
    keyboards.clear();
    labels.clear();
    knobs.clear();
    combos.clear();
    buttons.clear();
    faders.clear();
    meters.clear();
    images.clear();
}

void CPlayerGUI::loadLayout()
{
    clearLayout();
    if (instrument == nullptr)
        return;

    // Copies: a load on the loading thread may be replacing them.
    std::vector<uint8_t> encoded;
    std::string layoutText;
    {
        // The lock covers the copying alone; decoding and parsing run after it is released, so a
        // load does not wait for them.
        const qsp::ScopedLock lock (instrument->modelMutex);
        encoded = instrument->backgroundImage;
        layoutText = instrument->layoutXml;
    }
    buildLayout (encoded, layoutText);
}

void CPlayerGUI::loadDefaultLayout()
{
    clearLayout();
    // Empty bytes make buildLayout take the built-in background.
    buildLayout ({}, MDefaultLayout::text());
}

void CPlayerGUI::buildLayout (const std::vector<uint8_t>& encoded, const std::string& layoutText)
{
    // Background and layout pictures draw on one budget: a 593 x 242 background from the
    // instrument takes 143506 pixels, and readImages gets what is left.
    juce::int64 budget = qsp::limits::maxLayoutPicturePixels;
    if (! encoded.empty())
    {
        // A picture that fails to decode leaves a null image here, not the built-in one; paint
        // then shows the plain panel colour.
        backgroundPicture = CPictures::decode (encoded.data(), encoded.size(), budget);
        if (backgroundPicture.isValid())
            budget -= (juce::int64) backgroundPicture.getWidth() * backgroundPicture.getHeight();
    }
    else
    {
        backgroundPicture = CPictures::background();
    }

    const auto text = CLayoutText::withStrayAmpersandsEscaped (
        CLayoutText::withoutInnerProcessingInstructions (CInstrumentText::fromBytes (layoutText)));
    // JUCE's parser recurses into nested elements, so the depth is checked on the text before
    // anything is parsed.
    if (const auto tooDeep = CLayoutBounds::depthProblem (text); tooDeep.isNotEmpty())
        return refuseLayout ("Layout XML Format Error", tooDeep);
    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();
    if (root == nullptr)
        return refuseLayout ("Layout XML Format Error", document.getLastParseError());
    if (! root->getTagName().equalsIgnoreCase ("player"))
        return refuseLayout ("Quillon Sampler Player", "No Player Node found");
    // Last check before the panel changes: a refusal up to here adds no control and keeps the old
    // size and websiteUrl, though the new background is already set.
    if (const auto tooMuch = CLayoutBounds::contentProblem (*root); tooMuch.isNotEmpty())
        return refuseLayout ("Layout XML Format Error", tooMuch);

    setSize (juce::jlimit (1, qsp::limits::maxPanelSide, root->getIntAttribute ("width", 600)),
             juce::jlimit (1, qsp::limits::maxPanelSide, root->getIntAttribute ("height", 250)));
    websiteUrl = root->getStringAttribute ("website");
    if (root->getBoolAttribute ("2x") && backgroundPicture.isValid())
    {
        // The built-in picture is shared through the image cache: mark a copy.
        backgroundPicture = backgroundPicture.createCopy();
        CPictures::setDoubleResolution (backgroundPicture, true);
    }

    // Document order matters twice. A control looks up its picture while it is created, so an
    // images element has to precede the controls that name its pictures; and each new control is
    // brought to the front, so later ones cover earlier ones.
    for (const auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("images"))
        {
            readImages (*child, budget);
            continue;
        }
        if (auto* control = createControl (*child))
        {
            applyAttributes (*control, *child);
            control->setVisible (true);
            addChildComponent (control);
            control->toFront (false);
            // Not an owner: createControl has already put the component in the array that deletes
            // it.
            controls.add (control);
        }
    }

    const juce::Colour panelColour (qsp::relaxedLoad (instrument->params.panelColour));
    setColour (juce::Slider::backgroundColourId, panelColour);
    applyMenuColours (panelColour);
    // Has to follow the loop: before the controls exist, no picture would count as used.
    purgeUnusedImages();
    repaint();
}

void CPlayerGUI::refuseLayout (const juce::String& title, const juce::String& reason)
{
    if (dialogs != nullptr)
        dialogs->showMessage (title, reason);
    repaint();
}

void CPlayerGUI::readImages (const juce::XmlElement& element, juce::int64& budget)
{
    for (const auto* child : element.getChildIterator())
    {
        juce::MemoryBlock bytes;
        if (! CPictures::fromBase64Text (child->getAllSubText(), bytes))
            continue;
        auto picture = CPictures::decode (bytes.getData(), bytes.getSize(), budget);
        // A picture that does not decode or exceeds the remaining budget is skipped without being
        // charged, so a smaller one after it may still fit.
        if (! picture.isValid())
            continue;
        budget -= (juce::int64) picture.getWidth() * picture.getHeight();
        // The tag name serves as the picture's id. It is kept as text, and findImage and
        // purgeUnusedImages read the number from it.
        picture.getProperties()->set ("path", child->getTagName());
        CPictures::setDoubleResolution (picture, child->getBoolAttribute ("2x"));
        images.add (picture);
    }
}

void CPlayerGUI::applyMenuColours (juce::Colour panelColour)
{
    // Another instrument's colours must not stay behind when this one has none.
    auto& shared = juce::LookAndFeel::getDefaultLookAndFeel();
    // Alpha 0 counts as having no colour. Otherwise contrasting (1.0f) gives black text on a
    // bright panel colour and white on a dark one.
    const bool own = panelColour.getAlpha() != 0;
    menuLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId,
                               own ? panelColour : shared.findColour (juce::PopupMenu::highlightedBackgroundColourId));
    menuLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId,
                               own ? panelColour.contrasting (1.0f) : shared.findColour (juce::PopupMenu::highlightedTextColourId));
}

juce::Component* CPlayerGUI::createControl (const juce::XmlElement& element)
{
    const auto tag = element.getTagName();
    // Without attribute "1" the id is -1: knobs and buttons then become plain JUCE controls, while
    // faders and meters fall back on built-in pictures.
    const int pictureId = element.getIntAttribute ("1", -1);

    if (tag.equalsIgnoreCase ("label"))
    {
        auto* label = labels.add (new juce::Label());
        if (editor != nullptr)
            label->addMouseListener (editor, false);
        return label;
    }
    if (tag.equalsIgnoreCase ("keyboard"))
        return keyboards.add (new CPlayerKeyboard (keyboardState));

    if (tag.equalsIgnoreCase ("knob"))
    {
        juce::Slider* knob = nullptr;
        if (pictureId == -1)
        {
            knob = new juce::Slider();
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            knob->setRange (0.0, 1.0, 0.0);
        }
        else
        {
            auto* filmstrip = new CKnob();
            // There is no built-in strip for knobs: an unknown id hands setImage a null image.
            filmstrip->setImage (findImage (pictureId));
            filmstrip->getProperties().set ("1", pictureId);
            knob = filmstrip;
        }
        if (editor != nullptr)
            knob->addListener (editor);
        return knobs.add (knob);
    }
    if (tag.equalsIgnoreCase ("combo"))
    {
        auto* combo = combos.add (new juce::ComboBox());
        fillComboItems (*combo, element);
        if (editor != nullptr)
            combo->addListener (editor);
        return combo;
    }
    if (tag.equalsIgnoreCase ("button"))
    {
        juce::Button* button = nullptr;
        if (pictureId == -1)
        {
            button = new juce::TextButton();
        }
        else
        {
            auto picture = findImage (pictureId);
            if (! picture.isValid())
                picture = CPictures::button();
            // Left half normal, right half pressed: the built-in 34 x 17 picture gives two of 17 x
            // 17. With an odd width such as 35 the last column is left out.
            const int half = picture.getWidth() / 2;
            const auto normal = picture.getClippedImage ({ 0, 0, half, picture.getHeight() });
            const auto pressed = picture.getClippedImage ({ half, 0, half, picture.getHeight() });
            auto* imageButton = new juce::ImageButton ("button");
            // The first flag keeps the button from taking the picture's size, since applyBounds
            // sets it. The empty hover picture makes ImageButton show the normal one.
            imageButton->setImages (false, true, true,
                                    normal, 1.0f, juce::Colours::transparentBlack,
                                    {}, 1.0f, juce::Colours::transparentBlack,
                                    pressed, 1.0f, juce::Colours::transparentBlack);
            imageButton->getProperties().set ("1", pictureId);
            button = imageButton;
        }
        if (editor != nullptr)
            button->addListener (editor);
        return buttons.add (button);
    }
    if (tag.equalsIgnoreCase ("fader"))
    {
        auto* fader = faders.add (new RFader());
        const auto picture = findImage (pictureId);
        fader->setImage (picture.isValid() ? picture : CPictures::faderThumb());
        // Set before the editor becomes the delegate, so the editor is not told of this starting
        // value.
        fader->setValue (1.0f, false, false);
        fader->resetValue = 1.0f;
        fader->faderDelegate = editor;
        fader->getProperties().set ("1", pictureId);
        return fader;
    }
    if (tag.equalsIgnoreCase ("meter") || tag.equalsIgnoreCase ("vu"))
    {
        const bool vu = tag.equalsIgnoreCase ("vu");
        auto picture = findImage (pictureId);
        if (! picture.isValid())
            picture = vu ? CPictures::vuStrip() : CPictures::meterBar();
        auto* meter = meters.add (vu ? new RVUMeter (picture) : new RLevelMeter (picture));
        meter->getProperties().set ("1", pictureId);
        return meter;
    }
    return nullptr;
}

juce::Image CPlayerGUI::findImage (int id) const
{
    // A tag name that does not start with a number reads as 0, so it answers to id 0.
    for (const auto& picture : images)
        if (picture.getProperties()->getWithDefault ("path", {}).toString().getIntValue() == id)
            return picture;
    return {};
}

void CPlayerGUI::fillComboItems (juce::ComboBox& combo, const juce::XmlElement& element)
{
    // The binding has to be stored first, because the item list is chosen by property "2". A
    // binding kept as text counts as -1 here.
    applyBinding (combo, element);
    const auto items = CComboItems::forBinding (combo.getProperties()["2"].isInt() ? (int) combo.getProperties()["2"] : -1);
    combo.addItemList (items, 1);
}

void CPlayerGUI::purgeUnusedImages()
{
    images.removeIf ([this] (const juce::Image& picture)
    {
        const int id = picture.getProperties()->getWithDefault ("path", {}).toString().getIntValue();
        auto names = [id] (const juce::Component* control)
        {
            const auto& shown = control->getProperties()["1"];
            // The void test matters for id 0: a plain knob has no property "1", and a void value
            // converts to 0, which would keep picture 0 for no reason.
            return ! shown.isVoid() && (int) shown == id;
        };
        return std::none_of (knobs.begin(), knobs.end(), names) && std::none_of (buttons.begin(), buttons.end(), names)
            && std::none_of (meters.begin(), meters.end(), names) && std::none_of (faders.begin(), faders.end(), names);
    });
}

void CPlayerGUI::paint (juce::Graphics& g)
{
    g.fillAll (instrument != nullptr ? juce::Colour (qsp::relaxedLoad (instrument->params.panelColour))
                                     : juce::Colour (0xffd3d3d3));
    // Stretching makes the picture's own size irrelevant: 1200 x 500 pixels on a 600 x 250 panel
    // are drawn at half scale, with no need for the double-resolution mark.
    if (backgroundPicture.isValid())
        g.drawImageWithin (backgroundPicture, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::stretchToFit);
}
