// The main demo instrument's own player panel in the editor: every picture it
// carries is used, its controls are bound as the panel shows them, and its key
// switch and effect buttons act on the instrument.
#include "GuiEditorFixture.h"

#include "gui/CKnob.h"

#include <set>

namespace
{
// Loads the real demo file on the test's own thread instead of handing open() a layout, so the
// panel under test comes from the instrument. The path is set by hand and must be in place, like
// the loaded instrument, before reopen() creates the editor.
struct DemoPanel : public guitest::EditorFixture
{
    DemoPanel()
    {
        // A failed load is recorded but does not stop the constructor, so later failures in the
        // same test may only follow from this one.
        EXPECT_TRUE (plugin.instrument.load (QSP_DEMO_INSTRUMENT));
        plugin.currentInstrumentPath = QSP_DEMO_INSTRUMENT;
        reopen();
    }

    // Collects property "2" of each control. A multiset ignores the order of the controls but
    // keeps duplicates, so two buttons bound to 10 must both be there. A control without the
    // property counts as 0.
    template <typename Control>
    std::multiset<int> bindingsOf (const juce::OwnedArray<Control>& controls) const
    {
        std::multiset<int> bindings;
        for (const auto* control : controls)
            bindings.insert ((int) control->getProperties()["2"]);
        return bindings;
    }

    // Returns the first match, so the property and value should single out one button: "2" = 10
    // occurs twice on this panel, which is why the key switches are looked up by property "10".
    juce::Button& buttonWith (const char* property, int value)
    {
        for (auto* button : panel().buttons)
            if ((int) button->getProperties()[property] == value)
                return *button;
        ADD_FAILURE() << "no button with " << property << " = " << value;
        return *panel().buttons.getFirst();
    }

    // The sound is thrown away; the block is rendered so that the engine takes the events waiting
    // in its queue.
    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        plugin.instrument.render (buffer.getArrayOfWritePointers(), 2, 64);
    }
};
} // namespace

TEST_F (DemoPanel, BuildsFromItsOwnLayoutAndKeepsEveryPicture)
{
    EXPECT_TRUE (dialogs.messages.empty());
    EXPECT_EQ (panel().getWidth(), 820);
    EXPECT_EQ (panel().getHeight(), 392);
    EXPECT_EQ (panel().backgroundPicture.getWidth(), 820) << "its own background, not the built-in one";
    EXPECT_EQ (panel().images.size(), 16) << "no picture unused or undecodable";

    for (auto* knob : panel().knobs)
    {
        const auto* filmstrip = dynamic_cast<CKnob*> (knob);
        // Fatal, because the next line dereferences the cast's result.
        ASSERT_NE (filmstrip, nullptr);
        EXPECT_EQ (filmstrip->getNumFrames(), 64);
        EXPECT_TRUE (knob->getWidth() == 56 || knob->getWidth() == 40) << knob->getWidth();
        EXPECT_EQ (knob->getWidth(), knob->getHeight());
    }
    for (auto* button : panel().buttons)
        EXPECT_NE (dynamic_cast<juce::ImageButton*> (button), nullptr);
    // Guards the indexing below. The range 24 to 103 takes in the notes 24 and 26 that the key
    // switch buttons use.
    ASSERT_EQ (panel().keyboards.size(), 1);
    EXPECT_EQ (panel().keyboards[0]->getRangeStart(), 24) << "the key switches are on the keyboard";
    EXPECT_EQ (panel().keyboards[0]->getRangeEnd(), 103);
}

TEST_F (DemoPanel, BindsTheMainControlsEffectSwitchesAndGroupMenu)
{
    EXPECT_EQ (bindingsOf (panel().knobs), (std::multiset<int> { 101, 102, 103, 104, 10, 7, 3, 5, 400, 407, 410, 414 }));
    EXPECT_EQ (bindingsOf (panel().buttons), (std::multiset<int> { 2, 6, 7, 8, 9, 10, 10, 200, 201, 202, 203, 204 }));
    EXPECT_EQ (bindingsOf (panel().faders), (std::multiset<int> { 2 }));
    EXPECT_EQ (bindingsOf (panel().meters), (std::multiset<int> { 1, 2 }));
    EXPECT_EQ (bindingsOf (panel().combos), (std::multiset<int> { 2, 7 }));
    EXPECT_EQ (bindingsOf (panel().labels), (std::multiset<int> { 1, 2, 3 }));

    for (const int effect : { 200, 201, 202, 203, 204 })
        EXPECT_TRUE (buttonWith ("2", effect).getClickingTogglesState()) << effect;
    EXPECT_TRUE (buttonWith ("2", 202).getToggleState()) << "chorus on, as the instrument stores it";
    EXPECT_TRUE (buttonWith ("2", 203).getToggleState()) << "reverb on";
    EXPECT_FALSE (buttonWith ("2", 201).getToggleState()) << "delay off";
    // Labels are indexed by their place in the panel's array, an order that the multiset
    // comparison above does not check.
    EXPECT_EQ (panel().labels[0]->getText(), "Demo Electric Piano");
    EXPECT_EQ (panel().labels[1]->getText(), "Keys Sustain");
}

TEST_F (DemoPanel, TheKeySwitchButtonsChangeTheArticulationAndEffectButtonsTheirStage)
{
    auto& shortButton = buttonWith ("10", 26);
    // Going down and back to normal imitates a press and release without mouse events. The state
    // changes at once, so no message pumping is needed, only a rendered block before the groups
    // are checked.
    shortButton.setState (juce::Button::buttonDown);
    shortButton.setState (juce::Button::buttonNormal);
    renderBlock();
    EXPECT_TRUE (plugin.instrument.isGroupActive (plugin.instrument.groupAt (1)));
    EXPECT_FALSE (plugin.instrument.isGroupActive (plugin.instrument.groupAt (0)));

    // Switching back shows that each key switch activates its own group and turns the other off:
    // 26 selects group 1, 24 group 0.
    auto& sustainButton = buttonWith ("10", 24);
    sustainButton.setState (juce::Button::buttonDown);
    sustainButton.setState (juce::Button::buttonNormal);
    renderBlock();
    EXPECT_TRUE (plugin.instrument.isGroupActive (plugin.instrument.groupAt (0)));
    EXPECT_FALSE (plugin.instrument.isGroupActive (plugin.instrument.groupAt (1)));

    auto& delay = buttonWith ("2", 201);
    // triggerClick() only posts the click, so the messages must be pumped before the parameter can
    // change. The delay starts off in this instrument, so one click gives 1.
    delay.triggerClick();
    guitest::pumpMessages();
    EXPECT_EQ (plugin.instrument.parameters().delayOn, 1);
}
