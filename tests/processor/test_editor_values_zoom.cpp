// The editor's value read-outs and its zoom setting, on a real editor with a
// settings file of the test's own.
#include "GuiTestSupport.h"
#include "engine/MInstrumentTestAccess.h"

#include "engine/MDefaultLayout.h"
#include "gui/CEditorZoom.h"
#include "gui/CQSPGUI.h"
#include "gui/CValueText.h"
#include "processor/CQSP.h"
#include "support/HomeFolder.h"

#include <gtest/gtest.h>

namespace
{
// Width the built-in layout gives the panel at 100 %. The zoom test compares the panel's own width
// with it at each level, while the window's width changes.
constexpr int panelWidth = 593, panelHeight = 242;

// No editor exists until a test calls open(). The destructor deletes the editor in its body, so it
// goes while the plugin, the dialogs and the settings folder are all still alive.
struct EditorWithOwnSettings : public ::testing::Test
{
    EditorWithOwnSettings() { plugin.dialogs = &dialogs; }
    ~EditorWithOwnSettings() override { editorWindow.reset(); }

    // Layout and path are stored before the editor is created, because its constructor decides
    // from them what to show. A reference returned by an earlier call dangles after this one.
    CQSPGUI& open (const juce::String& layout = MDefaultLayout::text())
    {
        testAccess (plugin.instrument).layoutXml() = layout.toStdString();
        plugin.currentInstrumentPath = "/library/Test.qse";
        // The old editor must go first: createEditorIfNeeded() hands back the active editor if
        // there is one, and reset() would then delete the very object it was given.
        editorWindow.reset();
        editorWindow.reset (plugin.createEditorIfNeeded());
        editorWindow->setVisible (true);
        return *dynamic_cast<CQSPGUI*> (editorWindow.get());
    }

    /** The panel's control with this binding. */
    juce::Component& control (CQSPGUI& editor, int binding)
    {
        for (auto* knob : editor.playerPanel->knobs)
            if (knob->getProperties()["2"] == juce::var (binding))
                return *knob;
        // Falls back to the panel so that the reference stays valid; the test is marked as failed
        // but runs on.
        ADD_FAILURE() << "no knob with binding " << binding;
        return *editor.playerPanel;
    }

    qsptest::HomeFolder home; // first: the processor opens its settings in it
    CQSP plugin;
    guitest::RecordingDialogs dialogs;
    std::unique_ptr<juce::AudioProcessorEditor> editorWindow;
};
} // namespace

TEST (EditorZoom, ReadsOnlyTheListedLevels)
{
    // Blanks around a number are accepted, but trailing characters are not: "150%" gives 100,
    // where a parser that reads leading digits would give 150.
    const struct { const char* text; int percent; } cases[] = {
        { "100", 100 }, { "125", 125 }, { "150", 150 }, { "200", 200 }, { " 200 ", 200 },
        { "", 100 }, { "90", 100 }, { "300", 100 }, { "1e2", 100 }, { "-125", 100 }, { "150%", 100 }, { "abc", 100 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CEditorZoom::parse (c.text), c.percent) << "\"" << c.text << "\"";
}

TEST_F (EditorWithOwnSettings, TheZoomScalesThePanelAndIsRememberedForTheNextEditor)
{
    auto& editor = open();
    EXPECT_EQ (editor.getWidth(), panelWidth);
    const auto menu = editor.zoom->buildMenu();
    juce::StringArray items;
    // A star marks the ticked item. The expected text starts with the "Zoom" heading, which the
    // iterator returns like an item.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text + (it.getItem().isTicked ? "*" : ""));
    EXPECT_EQ (items.joinIntoString ("|"), "Zoom|100 %*|125 %|150 %|200 %");

    // Halves round up: 593 x 1.5 = 889.5 gives 890, and 242 x 1.25 = 302.5 gives 303. Going back
    // to 100 and up again shows that levels do not multiply. The last level, 150, is the one the
    // reopened editor must restore.
    const struct { int percent, width, height; } levels[] = {
        { 125, 742, 303 }, { 150, 890, 363 }, { 200, 1186, 484 }, { 100, 593, 242 }, { 150, 890, 363 },
    };
    for (const auto& level : levels)
    {
        editor.zoom->setPercent (level.percent);
        EXPECT_EQ (editor.getWidth(), level.width) << level.percent;
        EXPECT_EQ (editor.getHeight(), level.height) << level.percent;
        EXPECT_EQ (editor.playerPanel->getWidth(), panelWidth) << "the panel keeps its own size";
        EXPECT_EQ (editor.playerPanel->getTransform(), juce::AffineTransform::scale (level.percent / 100.0f));
        EXPECT_EQ (plugin.settingsFile->getValue (CEditorZoom::settingsKey), juce::String (level.percent));
    }
    // Unlike parse(), which turns an unlisted level into 100, setPercent() keeps the level in
    // force.
    editor.zoom->setPercent (175);
    EXPECT_EQ (editor.zoom->getPercent(), 150) << "a level not listed is ignored";

    // This deletes the first editor, so the reference above must not be used from here on. The new
    // editor can know 150 % only from what was stored.
    auto& reopened = open();
    EXPECT_EQ (reopened.getWidth(), 890);
    EXPECT_EQ (reopened.getHeight(), 363);

    // Loading another instrument keeps the zoom.
    reopened.instrumentLoaded();
    EXPECT_EQ (reopened.getWidth(), 890);
}

TEST_F (EditorWithOwnSettings, KnobsReadOutTheHostParametersNameAndValueWithUnit)
{
    auto& editor = open();
    // Set after the editor has opened and with no refresh, so the text has to follow the
    // instrument and not the knob's position.
    plugin.instrument.parameters().gainDb = -6.0f;
    plugin.instrument.parameters().pan = 0.25f;
    const struct { int binding; const char* name; const char* value; } cases[] = {
        { 2, "Gain", "-6.00 dB" },
        { 3, "Pan", "0.25" },
    };
    for (const auto& c : cases)
    {
        auto& knob = control (editor, c.binding);
        const auto reading = CValueText::describe (plugin, knob, editor.getFirstTargetGroup (knob));
        EXPECT_EQ (reading.name, c.name);
        EXPECT_EQ (reading.value, c.value);
    }
}

TEST_F (EditorWithOwnSettings, AtTwiceTheSizeADoubleResolutionPictureIsDrawnPixelForPixel)
{
    // A knob of one 20 x 20 frame from a 40 x 40 picture marked "2x": black and
    // white single pixels, which any resampling turns grey.
    constexpr int side = 40, knobX = 10, knobY = 10;
    juce::Image checks (juce::Image::ARGB, side, side, true);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            checks.setPixelAt (x, y, (x + y) % 2 == 0 ? juce::Colours::black : juce::Colours::white);
    const auto layout = "<player width=\"100\" height=\"60\"><images><7 2x=\"1\">" + guitest::base64Png (checks)
                      + "</7></images><knob x=\"" + juce::String (knobX) + "\" y=\"" + juce::String (knobY) + "\" width=\"20\" height=\"20\" 1=\"7\"/></player>";

    auto& editor = open (layout);
    ASSERT_EQ (editor.playerPanel->knobs.size(), 1);
    ASSERT_NE (dynamic_cast<CKnob*> (editor.playerPanel->knobs[0]), nullptr);
    // The "2x" mark halves the frame: 40 picture pixels count as 20 units of layout.
    ASSERT_EQ (dynamic_cast<CKnob*> (editor.playerPanel->knobs[0])->getFrameWidth(), side / 2);
    ASSERT_EQ (editor.playerPanel->knobs[0]->getWidth(), side / 2);

    const struct { int percent; bool exact; } cases[] = { { 200, true }, { 100, false } };
    for (const auto& c : cases)
    {
        editor.zoom->setPercent (c.percent);
        const auto shot = guitest::render (editor);
        // Whole-number division is exact for 200 and 100; a level such as 125 would be cut to 1
        // and sample the wrong places.
        const int scale = c.percent / 100;
        int differing = 0;
        for (int y = 0; y < side / 2 * scale; ++y)
            for (int x = 0; x < side / 2 * scale; ++x)
            {
                const auto shown = shot.getPixelAt (knobX * scale + x, knobY * scale + y);
                // At 200 % the picture pixel is (x, y) itself. At 100 % it is (2x, 2y), whose sum
                // is even, so black is wanted everywhere while the halved picture blends black
                // with white.
                const auto wanted = checks.getPixelAt (x * 2 / scale, y * 2 / scale);
                if (std::abs (shown.getBrightness() - wanted.getBrightness()) > 0.05f)
                    ++differing;
            }
        if (c.exact)
            EXPECT_EQ (differing, 0) << "at " << c.percent << " %";
        else
            EXPECT_GT (differing, 0) << "at " << c.percent << " % the picture is halved, so this case can fail";
    }
}
