// Building the player panel from layout documents: the built-in default, pictures,
// property rules, the two error boxes and hostile input.
#include "GuiTestSupport.h"

#include "engine/MDefaultLayout.h"
#include "engine/MInstrument.h"
#include "gui/CPictures.h"
#include "gui/CPlayerGUI.h"
#include "gui/RVUMeter.h"
#include "platform/QspLimits.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Each test feeds XML to a fresh panel through the instrument's layoutXml and then reads back what
// loadLayout() produced. Built controls appear in panel.controls and again in a list per kind,
// such as knobs or labels, while error boxes land in dialogs.messages as pairs of title and text.
// Tests load several layouts on one panel, so many checks also cover what a reload must clear or
// keep.
struct Panel : public ::testing::Test
{
    // Must run before the first loadLayout(), so that an error box is recorded in dialogs.messages
    // instead of going elsewhere.
    Panel() { panel.dialogs = &dialogs; }

    // Can be called repeatedly on the same panel, and each call replaces the controls of the one
    // before. Recorded messages are not cleared here, so a test that counts them per layout clears
    // them itself. The text passes through juce::String, so raw bytes that are not valid text have
    // to be put into layoutXml directly.
    void build (const juce::String& layout)
    {
        instrument.layoutXml = layout.toStdString();
        panel.loadLayout();
    }

    /** A layout of the given children on a 600 x 250 panel. */
    void buildChildren (const juce::String& children)
    {
        build ("<player width=\"600\" height=\"250\">" + children + "</player>");
    }

    // Properties are keyed by the attribute's number written as text. A missing one comes back as
    // a void var, which casts to 0, so a test for absence has to ask contains() instead.
    juce::var property (const juce::Component& control, const char* name) const
    {
        return control.getProperties()[name];
    }

    // The panel holds pointers to the instrument and the dialogs. Members are destroyed in reverse
    // order, so keeping the panel last lets it go while both still exist.
    MInstrument instrument;
    guitest::RecordingDialogs dialogs;
    CPlayerGUI panel { &instrument, nullptr };
};

// Builds one child of an images element, with the picture's id as the tag name: id "7" with double
// resolution gives <7 2x="1">...</7>. A name starting with a digit is not legal in standard XML,
// so these layouts depend on a parser that accepts it.
juce::String picture (const char* id, const juce::Image& image, bool doubleResolution = false)
{
    return juce::String ("<") + id + (doubleResolution ? " 2x=\"1\">" : ">") + guitest::base64Png (image) + "</" + id + ">";
}
} // namespace

TEST_F (Panel, TheDefaultLayoutBuildsExactlyItsControlsAtTheirBounds)
{
    // resetParameters() is what puts the default layout into the instrument. The assertion stops
    // the test at once if it did not, because the numbers below describe that text and no other.
    instrument.resetParameters();
    ASSERT_EQ (instrument.layoutXml, MDefaultLayout::text());
    panel.loadLayout();

    EXPECT_EQ (panel.getWidth(), 593);
    EXPECT_EQ (panel.getHeight(), 242);
    EXPECT_TRUE (dialogs.messages.empty());
    // Two labels, one keyboard, six knobs, one button and two meters make the 12. The sizes are
    // asserted rather than expected because the code below indexes into these lists.
    ASSERT_EQ (panel.controls.size(), 12);
    ASSERT_EQ (panel.labels.size(), 2);
    ASSERT_EQ (panel.keyboards.size(), 1);
    ASSERT_EQ (panel.knobs.size(), 6);
    ASSERT_EQ (panel.buttons.size(), 1);
    ASSERT_EQ (panel.meters.size(), 2);
    EXPECT_TRUE (panel.combos.isEmpty());
    EXPECT_TRUE (panel.faders.isEmpty());
    EXPECT_TRUE (panel.images.isEmpty());

    // Entry i belongs to panel.controls[i], which follows the order of creation. Reordering
    // elements in the default layout therefore fails here even if no control moves, and the
    // printed index tells which entry differs.
    const juce::Rectangle<int> bounds[] = {
        { 173, 62, 286, 21 }, { 149, 82, 317, 23 }, { 9, 180, 574, 60 },
        { 75, 123, 40, 40 }, { 148, 124, 40, 40 }, { 222, 123, 40, 40 }, { 309, 124, 40, 40 },
        { 393, 124, 40, 40 }, { 477, 124, 40, 40 }, { 471, 82, 24, 22 }, { 479, 67, 2, 14 }, { 485, 67, 2, 14 },
    };
    for (int i = 0; i < panel.controls.size(); ++i)
    {
        EXPECT_EQ (panel.controls[i]->getBounds(), bounds[i]) << i;
        EXPECT_EQ (panel.controls[i]->getParentComponent(), &panel);
        EXPECT_TRUE (panel.controls[i]->isVisible());
    }

    EXPECT_EQ ((int) property (*panel.labels[0], "2"), 1);
    EXPECT_EQ ((int) property (*panel.labels[1], "2"), 2);
    EXPECT_EQ (panel.labels[0]->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (panel.keyboards[0]->getRangeStart(), 36);
    EXPECT_EQ (panel.keyboards[0]->getRangeEnd(), 95);

    const int knobBindings[] = { 101, 102, 103, 104, 2, 3 };
    for (int i = 0; i < 6; ++i)
    {
        auto* knob = panel.knobs[i];
        // A knob without a picture attribute becomes an ordinary slider. CKnob appears once
        // attribute 1 names a picture, even one that cannot be found, as the picture tests show.
        EXPECT_EQ (dynamic_cast<CKnob*> (knob), nullptr) << "plain sliders";
        EXPECT_EQ ((int) property (*knob, "2"), knobBindings[i]);
        EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0x66dfc4c4));
        EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0x7fdadadc));
        EXPECT_EQ (property (*knob, "16782198").toString(), "66dfc4c4");
    }

    auto* button = dynamic_cast<juce::ImageButton*> (panel.buttons[0]);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "button");
    EXPECT_EQ ((int) property (*button, "2"), 9);
    EXPECT_EQ (button->getNormalImage().getBounds(), juce::Rectangle<int> (0, 0, 17, 17)) << "built-in picture";

    EXPECT_EQ (dynamic_cast<RVUMeter*> (panel.meters[0]), nullptr);
    EXPECT_EQ ((int) property (*panel.meters[0], "2"), 1);
    EXPECT_EQ ((int) property (*panel.meters[1], "2"), 2);

    const auto shown = guitest::render (panel);
    EXPECT_EQ (shown.getWidth(), 593);
}

TEST_F (Panel, TagNamesIgnoreCaseButAttributeNamesDoNot)
{
    // The upper-case WIDTH is not recognised, so the panel falls back to 600 wide, while the
    // lower-case height is taken. The unknown element adds nothing, which leaves two controls. The
    // knob gives x alone, so y becomes 0 and its size 50 x 50.
    build ("<Player WIDTH=\"300\" height=\"200\"><KNOB x=\"1\"/><Label/><unknown/></Player>");
    EXPECT_EQ (panel.getWidth(), 600);
    EXPECT_EQ (panel.getHeight(), 200);
    EXPECT_EQ (panel.knobs.size(), 1);
    EXPECT_EQ (panel.labels.size(), 1);
    EXPECT_EQ (panel.controls.size(), 2);
    EXPECT_EQ (panel.controls[0]->getBounds(), juce::Rectangle<int> (1, 0, 50, 50));
}

TEST_F (Panel, PicturesFeedKnobsFadersMetersAndVuMetersListedAfterThem)
{
    // The sizes are chosen to divide evenly. A 40 x 1200 strip holds 30 square frames of 40, or 60
    // frames of 20 when attribute 11 says so. The 50 x 500 one holds 10 square frames, or 5 frames
    // of 100.
    const auto strip = guitest::filled (40, 1200, juce::Colours::orange);
    const auto thumb = guitest::filled (20, 10, juce::Colours::blue);
    const auto vu = guitest::filled (50, 500, juce::Colours::green);
    buildChildren ("<knob 1=\"3\" 2=\"2\"/>"
                   "<images>" + picture ("3", strip) + picture ("4", thumb) + picture ("5", vu)
                   + picture ("6", strip) + picture ("7", strip, true) + "<8>not a picture</8></images>"
                   "<knob x=\"10\" y=\"20\" 1=\"3\"/>"
                   "<knob 1=\"3\" 11=\"60\"/>"
                   "<knob 1=\"7\"/>"
                   "<fader 1=\"4\"/><fader 1=\"99\"/>"
                   "<meter 1=\"99\"/>"
                   "<vu 1=\"5\"/><vu 1=\"5\" 11=\"5\"/><vu/>"
                   "<label 1=\"6\"/>");

    ASSERT_EQ (panel.knobs.size(), 4);
    // Controls are built in document order, so this knob looks for picture 3 before it is loaded.
    // It still becomes a CKnob, with no frames, and paints a plain light grey instead of failing.
    auto* early = dynamic_cast<CKnob*> (panel.knobs[0]);
    ASSERT_NE (early, nullptr);
    EXPECT_EQ (early->getNumFrames(), 0) << "listed before its picture";
    EXPECT_EQ (guitest::render (*early).getPixelAt (5, 5), juce::Colour (0xffd3d3d3));

    auto* knob = dynamic_cast<CKnob*> (panel.knobs[1]);
    EXPECT_EQ (knob->getNumFrames(), 30);
    // The element gives a position but no size, and ends up at the default 50 x 50 rather than at
    // the 40 x 40 of its frame. The next knob gives no bounds and takes its height from one frame.
    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (10, 20, 50, 50)) << "the layout's bounds win";
    auto* framed = dynamic_cast<CKnob*> (panel.knobs[2]);
    EXPECT_EQ (framed->getNumFrames(), 60);
    EXPECT_EQ (framed->getBounds().getHeight(), 20) << "one frame";
    auto* sharp = dynamic_cast<CKnob*> (panel.knobs[3]);
    EXPECT_EQ (sharp->getNumFrames(), 30);
    EXPECT_EQ (sharp->getFrameWidth(), 20) << "double resolution draws at half size";

    ASSERT_EQ (panel.faders.size(), 2);
    EXPECT_FLOAT_EQ (panel.faders[0]->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (panel.faders[0]->resetValue, 1.0f);

    // The first entry is the plain meter naming the absent picture 99, so the three vu elements
    // start at index 1.
    ASSERT_EQ (panel.meters.size(), 4);
    auto* vuFromPicture = dynamic_cast<RVUMeter*> (panel.meters[1]);
    ASSERT_NE (vuFromPicture, nullptr);
    EXPECT_EQ (vuFromPicture->getNumFrames(), 10);
    auto* vuFramed = dynamic_cast<RVUMeter*> (panel.meters[2]);
    EXPECT_EQ (vuFramed->getNumFrames(), 5);
    EXPECT_EQ (vuFramed->getBounds().getWidth(), 50);
    EXPECT_EQ (vuFramed->getBounds().getHeight(), 100);
    EXPECT_EQ (dynamic_cast<RVUMeter*> (panel.meters[3])->getNumFrames(), 60) << "built-in filmstrip";

    // 6 is named only by a label; 8 never decoded.
    juce::StringArray kept;
    // Each kept image carries its element's name in the "path" property. Pictures 4, 5 and 7 are
    // named only by elements that follow the images, so the choice of what to keep cannot rest on
    // the controls built so far.
    for (const auto& image : panel.images)
        kept.add (image.getProperties()->getWithDefault ("path", {}).toString());
    EXPECT_EQ (kept.joinIntoString (","), "3,4,5,7");
    EXPECT_TRUE (CPictures::isDoubleResolution (panel.findImage (7)));
    EXPECT_FALSE (panel.findImage (6).isValid());
    guitest::render (panel);
}

TEST_F (Panel, PropertiesAreStoredByTheirRules)
{
    buildChildren ("<button 2=\"-5\" 10=\"0\" 8=\"Go\" 3=\"yes\"/>"
                   "<button 2=\"abc\" 10=\"72\" 9=\"3\"/>"
                   "<button 9=\"-1\"/>"
                   "<keyboard 2=\"0\"/><keyboard 2=\"20\" 4=\"\" 3=\"1\"/><keyboard 4=\"24,107\"/><keyboard 4=\"100,20\"/>"
                   "<label 16777957=\"ff0000\" 5=\"36\" 7=\"99999\" 6=\"\" 8=\"Hello\"/>"
                   "<meter 4=\"-40,6\"/><meter 4=\"10,20\"/>"
                   "<fader 3=\"1\"/>"
                   "<combo 2=\"102\"/><combo 2=\"55\"/>");

    auto& first = *panel.buttons[0];
    // The stored type matters as well as the value: "-5" stays text, whereas "abc" below becomes
    // the integer 0. A cast to int alone would hide that difference.
    EXPECT_TRUE (property (first, "2").isString());
    EXPECT_EQ (property (first, "2").toString(), "-5");
    // A value of 0 for attribute 10 is replaced by 60, while the 72 on the second button is kept
    // as it is.
    EXPECT_EQ ((int) property (first, "10"), 60);
    EXPECT_EQ (first.getButtonText(), "Go");
    EXPECT_TRUE (first.getClickingTogglesState());
    EXPECT_TRUE ((bool) property (first, "3"));

    auto& second = *panel.buttons[1];
    EXPECT_TRUE (property (second, "2").isInt());
    EXPECT_EQ ((int) property (second, "2"), 0);
    EXPECT_EQ ((int) property (second, "10"), 72);
    EXPECT_EQ (property (second, "9").toString(), "3");
    // Attribute 9 with -1 is not stored, and an attribute the element lacks gets no default entry
    // either.
    EXPECT_FALSE (panel.buttons[2]->getProperties().contains ("9"));
    EXPECT_FALSE (panel.buttons[2]->getProperties().contains ("2"));

    // Channels are clamped to 1 to 16, so 0 becomes 1 and 20 becomes 16.
    EXPECT_EQ (panel.keyboards[0]->getMidiChannel(), 1);
    EXPECT_EQ (panel.keyboards[1]->getMidiChannel(), 16);
    EXPECT_TRUE (panel.keyboards[1]->showsNoteNames());
    EXPECT_FALSE (panel.keyboards[0]->showsNoteNames());
    // The expected range comes from a newly made keyboard rather than a fixed number, so the check
    // holds if the default range changes.
    const int defaultLowest = panel.keyboards[1]->getRangeStart();
    EXPECT_EQ (defaultLowest, CPlayerKeyboard (panel.keyboardState).getRangeStart()) << "empty range text keeps the range";
    EXPECT_EQ (panel.keyboards[2]->getRangeStart(), 24);
    EXPECT_EQ (panel.keyboards[2]->getRangeEnd(), 107);
    // The layout says "100,20". The two ends are put in ascending order instead of being rejected.
    EXPECT_EQ (panel.keyboards[3]->getRangeStart(), 20);
    EXPECT_EQ (panel.keyboards[3]->getRangeEnd(), 100);

    auto& label = *panel.labels[0];
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0x00ff0000)) << "six digits leave alpha 0";
    EXPECT_EQ (property (label, "16777957").toString(), "ff0000");
    // JUCE's justification flags: 36 is 4 for horizontally centred plus 32 for vertically centred.
    EXPECT_EQ (label.getJustificationType().getFlags(), 36);
    // The requested 99999 is capped at 10000. The render below makes sure a label with such a font
    // can still be painted.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 10000.0f);
    EXPECT_EQ (label.getText(), "Hello");
    guitest::render (panel);

    EXPECT_EQ (panel.meters[0]->getMinimumDb(), -40.0f);
    EXPECT_EQ (panel.meters[0]->getMaximumDb(), 6.0f);
    EXPECT_EQ (panel.meters[1]->getMinimumDb(), 10.0f);
    EXPECT_EQ (panel.meters[1]->getMaximumDb(), 0.0f) << "the maximum stays below a minimum above it";

    EXPECT_FALSE (panel.faders[0]->isVertical());

    ASSERT_EQ (panel.combos[0]->getNumItems(), 16);
    EXPECT_EQ (panel.combos[0]->getItemText (0), "1");
    EXPECT_EQ (panel.combos[0]->getItemText (15), "16");
    // Item ids run one ahead of the index, because JUCE reserves id 0 for "nothing selected". Item
    // 15 therefore has id 16.
    EXPECT_EQ (panel.combos[0]->getItemId (15), 16);
    EXPECT_EQ (panel.combos[1]->getNumItems(), 0);
}

TEST_F (Panel, ComboItemListsFollowTheirBinding)
{
    const std::pair<int, juce::StringArray> lists[] = {
        { 1, { "Low", "Mid", "High" } },
        { 3, { "Poly", "Mono", "Legato" } },
        { 7, { "None", "Low Pass", "High Pass" } },
        { 101, { "Stack", "Round Robin", "Random Robin", "Total Random" } },
    };
    for (const auto& [binding, items] : lists)
    {
        // Each pass rebuilds the panel, and combos[0] is the new box only because the previous one
        // was removed. A leftover box would show the list of the binding before it.
        buildChildren ("<combo 2=\"" + juce::String (binding) + "\"/>");
        juce::StringArray shown;
        for (int i = 0; i < panel.combos[0]->getNumItems(); ++i)
            shown.add (panel.combos[0]->getItemText (i));
        EXPECT_EQ (shown, items) << binding;
    }
    buildChildren ("<combo 2=\"200\"/>");
    EXPECT_EQ (panel.combos[0]->getNumItems(), 14);
    EXPECT_EQ (panel.combos[0]->getItemText (13), "1/64 Triplet (1/96)");
}

TEST_F (Panel, TextThatDoesNotParseShowsTheParsersErrorAndLeavesThePanelEmpty)
{
    // An unusual size, so that keeping it cannot be mistaken for falling back to a default such as
    // 600.
    panel.setSize (123, 45);
    // The second string is the exact message expected. For "plain words" the parser offers no
    // text, yet the box must still appear.
    const std::pair<const char*, const char*> texts[] = {
        { "<player><knob></player>", "unmatched tags" }, { "", "not enough input" }, { "plain words", "" } };
    for (const auto& [text, error] : texts)
    {
        dialogs.messages.clear();
        build (text);
        ASSERT_EQ (dialogs.messages.size(), 1u) << text;
        EXPECT_EQ (dialogs.messages[0].first, "Layout XML Format Error");
        EXPECT_EQ (dialogs.messages[0].second, error) << "the parser's own words";
        EXPECT_TRUE (panel.controls.isEmpty());
        EXPECT_EQ (panel.getWidth(), 123) << "keeps its previous size";
        // The background does not depend on the layout parsing, so a panel whose document failed
        // still has something to paint.
        EXPECT_TRUE (panel.backgroundPicture.isValid());
    }
}

TEST_F (Panel, ProcessingInstructionsInsideTheDocumentAreIgnored)
{
    // Found by fuzzing: JUCE's parser never returned from an instruction followed by text.
    build ("<?xml version=\"1.0\"?><?before root?><player width=\"300\"><?inside?>text<label 8=\"A\"/>"
           "<knob/><?last one?> more text</player>");
    EXPECT_TRUE (dialogs.messages.empty());
    EXPECT_EQ (panel.getWidth(), 300);
    ASSERT_EQ (panel.labels.size(), 1);
    EXPECT_EQ (panel.labels[0]->getText(), "A");
    EXPECT_EQ (panel.knobs.size(), 1);

    // An instruction without its closing mark makes the document a format error. The label from
    // the successful build above must be gone too, not just the one in this text.
    build ("<player><label/><?never closed</player>");
    EXPECT_TRUE (panel.labels.isEmpty());
    EXPECT_FALSE (dialogs.messages.empty());
}

TEST_F (Panel, AnAmpersandThatBeginsNoCompleteReferenceIsTheCharacterItself)
{
    // Found by fuzzing: a text ending in a reference without its ";" made JUCE's
    // parser read past the text's end.
    const std::pair<const char*, const char*> labels[] = {
        { "<player><label 8=\"A &amp; B &#x263A; &#65;\"/></player>", "A & B \xe2\x98\xba A" },
        { "<player><label 8=\"R&D &#x; &#12a; &copy;\"/></player>", "R&D &#x; &#12a; &copy;" },
        { "<player><!-- & --><label 8=\"&lt;&gt;\"><![CDATA[&]]></label></player>", "<>" },
    };
    // The first text has complete references, which are decoded. In the second, "&#x;" has no
    // digits, "&#12a;" has a wrong one and "&copy;" is not among the names XML predefines, so each
    // stays as written. The third has a bare ampersand in a comment and in a CDATA section, where
    // references do not apply.
    for (const auto& [layout, text] : labels)
    {
        build (layout);
        EXPECT_TRUE (dialogs.messages.empty()) << layout;
        ASSERT_EQ (panel.labels.size(), 1) << layout;
        // The expected bytes are wrapped as UTF-8 explicitly, because juce::String's plain const
        // char* constructor is meant for ASCII.
        EXPECT_EQ (panel.labels[0]->getText(), juce::String (juce::CharPointer_UTF8 (text))) << layout;
    }

    for (const char* unfinished : { "<player><label 8=\"&#x263", "<player>text &#x263", "<player>&#1" })
    {
        dialogs.messages.clear();
        build (unfinished);
        EXPECT_EQ (dialogs.messages.size(), 1u) << unfinished; // a format error, nothing read out of bounds
    }
}

// The bytes go straight into layoutXml, since build() would convert them on the way. Byte e9 is é
// in Windows-1252, which is c3 a9 in UTF-8. The ff bytes sit in a picture no control names, and
// the document must still load without an error box.
TEST_F (Panel, ALayoutThatIsNotUtf8IsReadAsWindows1252)
{
    // Found by fuzzing: bytes that are not UTF-8 made the parser read past the text's end.
    instrument.layoutXml = "<player><label 8=\"Caf\xe9\"/><images><x>\xff\xff\xff</x></images></player>";
    panel.loadLayout();
    EXPECT_TRUE (dialogs.messages.empty());
    ASSERT_EQ (panel.labels.size(), 1);
    EXPECT_EQ (panel.labels[0]->getText(), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}

TEST_F (Panel, ADocumentWithoutPlayerRootIsRefused)
{
    // This document is well-formed, so it passes the parser and is stopped by the check on the
    // root's name, which has its own title and text.
    build ("<layout width=\"10\"><knob/></layout>");
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].first, "Quillon Sampler Player");
    EXPECT_EQ (dialogs.messages[0].second, "No Player Node found");
    EXPECT_TRUE (panel.controls.isEmpty());
    EXPECT_TRUE (panel.knobs.isEmpty());
}

TEST_F (Panel, AnInstrumentsOwnBackgroundReplacesTheBuiltInOne)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (guitest::filled (30, 20, juce::Colours::red), png);
    instrument.backgroundImage.assign ((const uint8_t*) png.getData(), (const uint8_t*) png.getData() + png.getDataSize());
    build ("<player width=\"60\" height=\"40\" 2x=\"1\"/>");
    EXPECT_EQ (panel.backgroundPicture.getWidth(), 30);
    EXPECT_TRUE (CPictures::isDoubleResolution (panel.backgroundPicture));
    // The picture is 30 x 20 and the panel 60 x 40, so the point (45, 30) is red only if the
    // picture was scaled up.
    EXPECT_EQ (guitest::render (panel).getPixelAt (45, 30), juce::Colours::red) << "stretched over the panel";

    instrument.backgroundImage.assign ({ 1, 2, 3 });
    build ("<player 2x=\"1\"/>");
    EXPECT_FALSE (panel.backgroundPicture.isValid()) << "undecodable bytes leave no picture";
    guitest::render (panel);

    // With no background of its own the panel uses the built-in picture. A juce::Image copy shares
    // its data and properties with the original, so marking it as double resolution in place would
    // change it for every other panel.
    instrument.backgroundImage.clear();
    build ("<player 2x=\"1\"/>");
    EXPECT_FALSE (CPictures::isDoubleResolution (CPictures::background())) << "the shared built-in stays untouched";
}

TEST_F (Panel, MenusHighlightInThisInstrumentsColourOnly)
{
    const auto& shared = juce::LookAndFeel::getDefaultLookAndFeel();
    // Taken before any build, so the later comparisons can tell whether a panel wrote its colour
    // into the look-and-feel shared by the whole process.
    const auto sharedHighlight = shared.findColour (juce::PopupMenu::highlightedBackgroundColourId);

    instrument.params.panelColour = 0xff336699;
    build ("<player/>");
    EXPECT_EQ (panel.menuLookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff336699));
    EXPECT_EQ (panel.menuLookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId),
               juce::Colour (0xff336699).contrasting (1.0f));
    EXPECT_EQ (panel.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff336699));
    EXPECT_EQ (shared.findColour (juce::PopupMenu::highlightedBackgroundColourId), sharedHighlight);

    // Alpha 0 counts as no colour. The coloured build has to come first, since this checks that
    // its highlight is removed and the shared one shows through again.
    instrument.params.panelColour = 0x00ffffff;
    build ("<player/>");
    EXPECT_EQ (panel.menuLookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), sharedHighlight)
        << "a colourless instrument drops the previous one's colours";
}

TEST_F (Panel, HostilePicturesAreSkippedWithoutAllocatingThem)
{
    // A PNG header announcing 100000 x 100000 pixels, and a count the text cannot hold.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (guitest::filled (4, 4, juce::Colours::red), png);
    juce::MemoryBlock huge (png.getData(), png.getDataSize());
    // PNG numbers are big-endian: 00 01 86 a0 is 100000. Width and height sit at offsets 16 and
    // 20, after the 8-byte signature and the header chunk's length and type. At four bytes a pixel
    // the full picture would need 40 GB.
    const juce::uint8 side[] = { 0x00, 0x01, 0x86, 0xa0 };
    huge.copyFrom (side, 16, 4);
    huge.copyFrom (side, 20, 4);

    // JUCE's base64 text starts with the byte count and a dot. The entries after the first try a
    // count far beyond the text, a negative count, a missing dot and an empty element. Each knob
    // must still be built, just without its picture.
    buildChildren ("<images><1>" + huge.toBase64Encoding() + "</1>"
                   "<2>99999999999.ABC</2><3>-5.ABCD</3><4>12</4><5/></images>"
                   "<knob 1=\"1\"/><knob 1=\"2\"/><knob 1=\"3\"/><knob 1=\"4\"/><knob 1=\"5\"/>");
    EXPECT_TRUE (panel.images.isEmpty());
    EXPECT_EQ (panel.knobs.size(), 5);

    // peekSize() still reports the announced width, so the size can be judged before pixels are
    // allocated. decode() then refuses the same bytes.
    EXPECT_EQ (CPictures::peekSize (huge.getData(), huge.getSize())->getWidth(), 100000);
    EXPECT_FALSE (CPictures::decode (huge.getData(), huge.getSize()).isValid());
    juce::MemoryBlock decoded;
    EXPECT_FALSE (CPictures::fromBase64Text ("99999999999.ABC", decoded));
    EXPECT_FALSE (CPictures::fromBase64Text ("-5.ABC", decoded));
    EXPECT_TRUE (CPictures::fromBase64Text (juce::MemoryBlock ("abc", 3).toBase64Encoding(), decoded));
    EXPECT_EQ (decoded.toString(), "abc");
}

namespace
{
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return png.getMemoryBlock();
}

/** The offset of the first byte of the first IDAT chunk's data. */
size_t firstImageData (const juce::MemoryBlock& png)
{
    const auto* bytes = static_cast<const char*> (png.getData());
    // At a match, i is the start of the chunk's length field, its type is 4 bytes on and its data
    // 8 bytes on. With IDAT directly after the header chunk, i is 33 and the result 41. The loop's
    // bound keeps the four compared bytes inside the block.
    for (size_t i = 8; i + 8 < png.getSize(); ++i)
        if (std::memcmp (bytes + i + 4, "IDAT", 4) == 0)
            return i + 8;
    // Image data cannot start at offset 0, so 0 can stand for "not found". The caller asserts on
    // it before using the offset.
    return 0;
}
} // namespace

TEST_F (Panel, DamagedPicturesAreSkipped)
{
    // Found by fuzzing: a PNG whose image data fails its checksum crashed inside libpng.
    auto picture = guitest::filled (16, 8, juce::Colours::orange.withAlpha (0.5f));
    // One pixel of another colour lets the comparison below notice shifted or swapped pixels,
    // which a uniform picture would hide.
    picture.setPixelAt (3, 2, juce::Colours::blue);
    const auto png = pngOf (picture);
    const auto data = firstImageData (png);
    ASSERT_GT (data, 0u);

    juce::MemoryBlock flipped = png;
    // Changes one bit inside the compressed data and leaves the stored checksum alone, so the
    // header still reads well and the failure comes only with the image data.
    static_cast<juce::uint8*> (flipped.getData())[data + 3] ^= 0x40;
    const juce::MemoryBlock cutInData (png.getData(), data + 4);
    // The signature's 8 bytes plus the header chunk's 25 (length 4, type 4, data 13, checksum 4)
    // make 33, so this file ends before any image data.
    const juce::MemoryBlock cutAfterHeader (png.getData(), 33);

    for (const auto& damaged : { flipped, cutInData, cutAfterHeader })
        EXPECT_FALSE (CPictures::decode (damaged.getData(), damaged.getSize()).isValid());

    buildChildren ("<images><1>" + flipped.toBase64Encoding() + "</1><2>" + png.toBase64Encoding() + "</2></images>"
                   "<knob 1=\"1\"/><knob 1=\"2\"/>");
    ASSERT_EQ (panel.images.size(), 1);
    const auto decoded = panel.findImage (2);
    // JUCE's own loader serves as the reference, so decode() must agree with it on format and on
    // the half-transparent colours.
    const auto reference = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getFormat(), reference.getFormat());
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 3, 2 }, std::pair { 15, 7 } })
        EXPECT_EQ (decoded.getPixelAt (x, y), reference.getPixelAt (x, y)) << x << ", " << y;

    // A picture without alpha must come back as RGB rather than be widened to ARGB.
    const auto opaque = pngOf (guitest::filled (4, 4, juce::Colours::green).convertedToFormat (juce::Image::RGB));
    EXPECT_EQ (CPictures::decode (opaque.getData(), opaque.getSize()).getFormat(), juce::Image::RGB);
}

TEST_F (Panel, HostileNumbersNeverBreakThePanel)
{
    const auto strip = guitest::filled (10, 10, juce::Colours::orange);
    // The frame counts far exceed the 10 rows of the picture or are negative, so dividing height
    // by count gives nothing usable. The bounds and ranges sit at or near the limits of int, where
    // adding or subtracting them could overflow.
    buildChildren ("<images>" + picture ("1", strip) + picture ("2", strip, true) + "</images>"
                   "<knob 1=\"1\" 11=\"2147483647\"/><knob 1=\"2\" 11=\"99\"/>"
                   "<vu 1=\"1\" 11=\"2147483647\"/><vu 1=\"2\" 11=\"-7\"/>"
                   "<knob x=\"-2147483648\" y=\"99999999\" width=\"-40\" height=\"2147483647\"/>"
                   "<meter 1=\"2\" 4=\"-2147483648,2147483647\"/>"
                   "<fader width=\"-5\" height=\"0\"/>"
                   "<keyboard 4=\"-50,900\" width=\"0\"/>"
                   "<label 7=\"-3\" 5=\"-1\"/>");
    EXPECT_EQ (panel.controls.size(), 9);
    // The third knob is the one with extreme bounds. Its height is capped at the panel limit and
    // its negative width must not survive.
    const auto& outsized = *panel.knobs[2];
    EXPECT_LE (outsized.getHeight(), qsp::limits::maxPanelSide);
    EXPECT_GE (outsized.getWidth(), 0);
    EXPECT_EQ (panel.keyboards[0]->getRangeStart(), 0);
    EXPECT_EQ (panel.keyboards[0]->getRangeEnd(), 127);
    EXPECT_FLOAT_EQ (panel.labels[0]->getFont().getHeight(), 0.1f);
    // Painting is part of the test, as zero-sized frames and controls would show their trouble
    // here rather than while loading.
    guitest::render (panel);

    // The panel's own size is limited at both ends: the width comes down to maxPanelSide and the
    // height of -9 comes up to 1, so the panel is not left empty.
    build ("<player width=\"2147483647\" height=\"-9\"/>");
    EXPECT_EQ (panel.getWidth(), qsp::limits::maxPanelSide);
    EXPECT_EQ (panel.getHeight(), 1);
}
