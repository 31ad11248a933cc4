// Control bindings: what knobs, faders, combos, buttons, labels and meters read and
// write, note buttons, and incoming MIDI shown on the panel.
#include "GuiEditorFixture.h"
#include "engine/MInstrumentTestAccess.h"
#include "ProcessorTestSupport.h"

#include "engine/MConversions.h"
#include "engine/MRelaxed.h"
#include "processor/CNoteButtonMessage.h"

#include <thread>

using guitest::EditorFixture;

namespace
{
// Wraps controls in a root of fixed size. The children go in as raw XML, so the caller must supply
// well-formed elements.
juce::String player (const juce::String& children)
{
    return "<player width=\"400\" height=\"200\">" + children + "</player>";
}

// Tests set the instrument's values, open a layout and then work its controls by their index in
// the panel. Opening another layout rebuilds the panel, so control references must be fetched
// again afterwards.
struct Bindings : public EditorFixture
{
    /** The instrument with a second group, "Second", and the first one current. */
    void addSecondGroup()
    {
        plugin.instrument.addGroup ("Second");
        plugin.instrument.setCurrentGroup (0);
    }

    // Gives direct access to the stored parameters. A write here does not move a control; the test
    // must open or refresh the editor to see it.
    MGroupParams& group (int index) { return plugin.instrument.groupAt (index)->params; }

    /** Runs one block, so the audio thread takes the changes handed to it. */
    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (2, 16);
        plugin.instrument.render (buffer.getArrayOfWritePointers(), 2, 16);
    }

    // Hands the message straight to the editor, without the audio thread or the message queue, so
    // its effect can be checked on the next line.
    void deliver (const juce::MidiMessage& midi) { editor().handleMessage (CNoteButtonMessage (midi)); }

    // Replaces the editor's link opener with a recorder, so no browser starts. The result is true
    // when an address was passed on unchanged. An empty address that did get through would compare
    // equal as well, so the empty case can fail.
    bool opened (const juce::String& address)
    {
        bool wasOpened = false;
        editor().openAddress = [&wasOpened, address] (const juce::URL& url) { wasOpened = url.toString (false) == address; };
        editor().buttonClicked (panel().buttons[0]);
        return wasOpened;
    }
};
} // namespace

TEST_F (Bindings, TheGainKnobSpansMinusThirtyToSixDecibelsAndResetsToZero)
{
    // Set below the knob's range before opening, so the reading has to be clamped.
    plugin.instrument.parameters().gainDb = -60.0f;
    open (player ("<knob 2=\"2\"/>"));
    auto& knob = *panel().knobs[0];
    EXPECT_EQ (knob.getValue(), 0.0) << "-60 dB shows at the knob's lower end";
    EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
    // The knob maps -30 to 6 dB onto 0 to 1, a span of 36. Zero dB lies 6 below the top, so it
    // sits at 1 - 6/36, about 0.833.
    EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), 1.0 - 6.0 / 36.0);

    // A synchronous notification runs the editor's handler before setValue() returns, so the
    // parameter can be read at once.
    knob.setValue (knob.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_NEAR (plugin.instrument.parameters().gainDb, 0.0f, 1.0e-5f);
    knob.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plugin.instrument.parameters().gainDb, -30.0f);
    knob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plugin.instrument.parameters().gainDb, 6.0f);
}

TEST_F (Bindings, KnobsShowAndWriteTheirSettingsByTheirFormulas)
{
    // One row checks both directions: the stored setting must give the shown position, and turning
    // the knob to another position must store the written value. The member pointer picks the
    // parameter.
    struct Case { int binding; float MInstrumentParams::*field; float setting; double shown; double turnedTo; float written; };
    // Pan maps -1 to 1 onto 0 to 1, so 0.75 writes 0.75 x 2 - 1 = 0.5. Glide time is in
    // thousandths: 250 shows as 0.25. The lowest LFO position writes 0.02 and not 0, so the rate
    // has a floor.
    const Case cases[] = {
        { 1, &MInstrumentParams::glideTimeMs, 250.0f, 0.25, 0.5, 500.0f },
        { 3, &MInstrumentParams::pan, -1.0f, 0.0, 0.75, 0.5f },
        { 4, &MInstrumentParams::lfoRateHz, 10.0f, 0.5, 0.0, 0.02f },
        { 10, &MInstrumentParams::filterCutoff, 0.3f, 0.3, 0.8, 0.8f },
        { 406, &MInstrumentParams::delayFeedback, 0.3f, 0.3, 0.9, 0.9f },
    };
    for (const auto& c : cases)
    {
        // The setting has to be stored before the layout opens, because the new knob takes its
        // first position from it.
        plugin.instrument.parameters().*(c.field) = c.setting;
        open (player ("<knob 2=\"" + juce::String (c.binding) + "\"/>"));
        auto& knob = *panel().knobs[0];
        EXPECT_NEAR (knob.getValue(), c.shown, 1.0e-6) << c.binding;
        knob.setValue (c.turnedTo, juce::sendNotificationSync);
        EXPECT_NEAR (plugin.instrument.parameters().*(c.field), c.written, 1.0e-5f) << c.binding;
    }
}

TEST_F (Bindings, FixedVelocityShowsInStepsOf127AndHasNoReset)
{
    plugin.instrument.parameters().fixedVelocity = 64;
    open (player ("<knob 2=\"11\"/>"));
    auto& knob = *panel().knobs[0];
    // 64 / 127 is about 0.5039, hence the wide tolerance around 0.504.
    EXPECT_NEAR (knob.getValue(), 0.504, 0.001);
    EXPECT_FALSE (knob.isDoubleClickReturnEnabled());
    knob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (plugin.instrument.parameters().fixedVelocity, 127);
}

TEST_F (Bindings, ControllerKnobsShowTheLastValueAndQueueControllerMessages)
{
    testAccess (plugin.instrument).controllerValue()[5] = 100;
    // Bindings from 200 up carry the controller number: 205 is controller 5. By the same sum 399
    // would be 199, which is above the highest MIDI controller, 127.
    open (player ("<knob 2=\"205\"/><knob 2=\"399\"/>"));
    auto& knob = *panel().knobs[0];
    EXPECT_NEAR (knob.getValue(), 100.0 / 127.0, 1.0e-9);
    // Empties the queue, so that what is counted below comes from the two knobs alone.
    takeEvents();

    knob.setValue (0.5, juce::sendNotificationSync);
    panel().knobs[1]->setValue (0.5, juce::sendNotificationSync); // names no controller
    const auto events = takeEvents();
    ASSERT_EQ (events.size(), 1u);
    // 0xB0 is a control change on channel 1. The value is rounded: 0.5 x 127 = 63.5 is sent as 64.
    EXPECT_EQ (events[0].status, 0xB0);
    EXPECT_EQ (events[0].data1, 5);
    EXPECT_EQ (events[0].data2, 64);
}

TEST_F (Bindings, TheBendKnobSetsTheBendTargetAndShowsWhereItWasLeft)
{
    // The expected ratio below holds for a range of two semitones, so the test stops here if the
    // default differs.
    ASSERT_EQ (testAccess (plugin.instrument).bendRangeSemitones(), 2);
    open (player ("<knob 2=\"9\"/>"));
    auto& knob = *panel().knobs[0];
    // The middle position means no bend; the top, 1.0, is full bend upwards.
    EXPECT_EQ (knob.getValue(), 0.5);
    knob.setValue (1.0, juce::sendNotificationSync);

    EXPECT_EQ (testAccess (plugin.instrument).bendValue(), 1.0f);
    EXPECT_EQ (testAccess (plugin.instrument).bendTargetRatio(), MConversions::pitchTableEntry (2600));
    // A refresh reads the position back from the instrument. It must find the bend just set and
    // not spring back to the middle.
    editor().refreshControls();
    EXPECT_EQ (knob.getValue(), 1.0);
}

TEST_F (Bindings, GroupKnobsWriteEveryTargetGroupAndShowTheFirst)
{
    addSecondGroup();
    group (0).gainDb = -30.0f;
    group (1).gainDb = 6.0f;
    // Attribute 9 is a bit mask of groups: 3 is bits 0 and 1, so both groups, while 4 is bit 2,
    // which neither has. The third knob carries no mask.
    open (player ("<knob 2=\"100\" 9=\"3\"/><knob 2=\"100\" 9=\"4\"/><knob 2=\"101\"/>"));
    auto& both = *panel().knobs[0];
    auto& missing = *panel().knobs[1];
    // Group 0 at -30 dB gives 0, whereas group 1 at 6 dB would give 1, so the reading tells which
    // group was used.
    EXPECT_NEAR (both.getValue(), 0.0, 1.0e-9) << "shows group 0";

    both.setValue (both.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_NEAR (group (0).gainDb, 0.0f, 1.0e-5f);
    EXPECT_NEAR (group (1).gainDb, 0.0f, 1.0e-5f);

    // Moving the current group away from index 0 makes the fallback visible: a knob that fell back
    // to the first group would change the wrong one.
    plugin.instrument.setCurrentGroup (1);
    missing.setValue (1.0, juce::sendNotificationSync);
    EXPECT_NEAR (group (0).gainDb, 0.0f, 1.0e-5f) << "bit 2 names no group: the current group alone";
    EXPECT_FLOAT_EQ (group (1).gainDb, 6.0f);
    EXPECT_TRUE (plugin.instrument.groupAt (1)->samplesDirty.load()) << "the audio thread recomputes the group";

    // Without a mask the knob acts on the current group, now index 1. Position 0.25 writes a scale
    // of 0.5.
    panel().knobs[2]->setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (group (1).attackScale, 0.5f);
}

TEST_F (Bindings, FadersFollowTheKnobTableWithinTheirRange)
{
    plugin.instrument.parameters().gainDb = 6.0f;
    // Controller 3 holds its highest value before opening, so the zero expected of the second
    // fader cannot come from an empty controller.
    testAccess (plugin.instrument).controllerValue()[3] = 127;
    open (player ("<fader 2=\"2\"/><fader 2=\"203\"/><fader 2=\"55\"/>"));
    EXPECT_FLOAT_EQ (panel().faders[0]->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (panel().faders[1]->getValue(), 0.0f) << "controllers show nothing on faders";
    EXPECT_FLOAT_EQ (panel().faders[2]->getValue(), 1.0f) << "unlisted bindings are left alone";

    panel().faders[0]->setValue (0.0f, true, true);
    EXPECT_FLOAT_EQ (plugin.instrument.parameters().gainDb, -30.0f);
    // Clears the queue between the two faders, so the single event below belongs to the controller
    // fader.
    takeEvents();
    panel().faders[1]->setValue (1.0f, true, true);
    const auto events = takeEvents();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].data1, 3);
    EXPECT_EQ (events[0].data2, 127);
}

TEST_F (Bindings, CombosSelectTheStoredIndexAndWriteTheChosenOne)
{
    // Both indices are stored before the layout opens. The first lies beyond the voice mode list,
    // and the combo must cope with it by showing no selection.
    plugin.instrument.parameters().voiceMode = 5;
    plugin.instrument.parameters().filterType = 2;
    open (player ("<combo 2=\"102\"/><combo 2=\"3\"/><combo 2=\"7\"/>"));
    auto& bus = *panel().combos[0];
    EXPECT_EQ (panel().combos[1]->getSelectedItemIndex(), -1) << "an index outside the list selects nothing";
    EXPECT_EQ (panel().combos[2]->getText(), "High Pass");

    // Item ids start at 1 because JUCE keeps 0 for no selection, while buses count from 0. Id 16
    // therefore stores 15 and id 1 stores 0.
    bus.setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (group (0).outputBus, 15);
    bus.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (group (0).outputBus, 0);
    // This call takes an index counted from 0, not an id, so 2 is stored as 2.
    panel().combos[1]->setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (plugin.instrument.parameters().voiceMode, 2);
}

TEST_F (Bindings, EffectTogglesWriteOnlyFromButtonsThatHoldAState)
{
    // Attribute 3="1" makes a button hold its state; the first one lacks it and is momentary.
    open (player ("<button 2=\"200\"/><button 2=\"203\" 3=\"1\"/>"));
    auto& momentary = *panel().buttons[0];
    auto& toggle = *panel().buttons[1];

    // Acts out a click in two steps: the state is set silently, then the handler is called by
    // hand. The momentary button is forced on, so a handler that looked at the toggle state alone
    // would switch the effect on.
    momentary.setToggleState (true, juce::dontSendNotification);
    editor().buttonClicked (&momentary);
    EXPECT_EQ (plugin.instrument.parameters().distortionOn, 0);

    toggle.setToggleState (true, juce::dontSendNotification);
    editor().buttonClicked (&toggle);
    EXPECT_EQ (plugin.instrument.parameters().reverbOn, 1);
    toggle.setToggleState (false, juce::dontSendNotification);
    editor().buttonClicked (&toggle);
    EXPECT_EQ (plugin.instrument.parameters().reverbOn, 0);

    // The other direction: a value changed in the instrument reaches the button on a refresh.
    plugin.instrument.parameters().reverbOn = 1;
    editor().refreshControls();
    EXPECT_TRUE (toggle.getToggleState());
}

TEST_F (Bindings, GroupTogglesWriteEveryClickAndActivationGoesThroughTheAudioThread)
{
    addSecondGroup();
    group (1).muted = 1;
    // Mask 2 is bit 1, so both buttons act on the second group although the first is current.
    open (player ("<button 2=\"101\" 9=\"2\" 3=\"1\"/><button 2=\"102\" 9=\"2\" 3=\"1\"/>"));
    auto& mute = *panel().buttons[0];
    auto& activation = *panel().buttons[1];
    EXPECT_TRUE (mute.getToggleState());
    EXPECT_FALSE (activation.getToggleState());

    mute.setToggleState (false, juce::dontSendNotification);
    editor().buttonClicked (&mute);
    EXPECT_EQ (group (1).muted, 0);
    EXPECT_EQ (group (0).muted, 0);

    // Once a block has run, activation changes are left for the audio thread to carry out. Without
    // this call the click below would take effect at once.
    renderBlock(); // audio runs
    activation.setToggleState (true, juce::dontSendNotification);
    editor().buttonClicked (&activation);
    EXPECT_FALSE (plugin.instrument.isGroupActive (plugin.instrument.groupAt (1))) << "not before the next block";
    // This block takes the waiting change, so the group is active when render() returns.
    renderBlock();
    EXPECT_TRUE (plugin.instrument.isGroupActive (plugin.instrument.groupAt (1)));
    // The button does not follow by itself here, since no messages are pumped.
    editor().refreshControls();
    EXPECT_TRUE (activation.getToggleState());
}

TEST_F (Bindings, SelectingAGroupMakesItTheOnlyActiveAndCurrentOne)
{
    addSecondGroup();
    plugin.instrument.activateGroup (plugin.instrument.groupAt (0));
    // Binding 7 steps to the next group and 6 to the previous one. Label 2 shows the current group
    // and label 3 the active ones, each name followed by a space.
    open (player ("<button 2=\"7\"/><button 2=\"6\"/><label 2=\"2\"/><label 2=\"3\" width=\"300\"/>"));
    auto& label = *panel().labels[0];
    auto& activeNames = *panel().labels[1];
    EXPECT_EQ (label.getText(), "Default Group");
    EXPECT_EQ (activeNames.getText(), "Default Group ");

    editor().buttonClicked (panel().buttons[0]); // next
    // The current group changes with the click itself, before the block below is rendered.
    EXPECT_EQ (plugin.instrument.currentGroupIndex(), 1);
    renderBlock();
    editor().refreshControls();
    EXPECT_EQ (label.getText(), "Second");
    EXPECT_EQ (activeNames.getText(), "Second ");
    EXPECT_FALSE (plugin.instrument.isGroupActive (plugin.instrument.groupAt (0)));

    // Stepping stops at the last group and does not wrap round to the first.
    editor().buttonClicked (panel().buttons[0]); // past the end: nothing
    EXPECT_EQ (plugin.instrument.currentGroupIndex(), 1);
    editor().buttonClicked (panel().buttons[1]); // previous
    EXPECT_EQ (plugin.instrument.currentGroupIndex(), 0);
    // With two groups index 5 is out of range, and the selection stays where it was.
    editor().selectGroup (5);
    EXPECT_EQ (plugin.instrument.currentGroupIndex(), 0);
}

TEST_F (Bindings, WithoutAudioGroupChangesShowAtOnce)
{
    // No block has ever run, as in the Standalone without an audio device.
    addSecondGroup();
    open (player ("<button 2=\"7\"/><button 2=\"102\" 9=\"1\" 3=\"1\"/><label 2=\"3\" width=\"300\"/>"));
    auto& firstActive = *panel().buttons[1];
    auto& activeNames = *panel().labels[0];
    EXPECT_EQ (activeNames.getText(), "Default Group ");

    editor().buttonClicked (panel().buttons[0]); // next group
    // Compares the whole list, so the old group must be gone as well as the new one present,
    // without a block having run.
    EXPECT_EQ (testAccess (plugin.instrument).activeGroups(), (std::vector<MGroup*> { plugin.instrument.groupAt (1) }));
    // Lets the editor handle the refresh it has posted to itself; the test does not call
    // refreshControls().
    guitest::pumpMessages(); // the editor's own refresh
    EXPECT_EQ (activeNames.getText(), "Second ");
    EXPECT_FALSE (firstActive.getToggleState());

    firstActive.setToggleState (true, juce::dontSendNotification);
    editor().buttonClicked (&firstActive);
    guitest::pumpMessages();
    // The toggle adds a group where stepping replaced the active one. The first group was
    // activated last and still comes first in the text.
    EXPECT_EQ (activeNames.getText(), "Default Group Second ");
    EXPECT_TRUE (firstActive.getToggleState());
}

TEST_F (Bindings, LabelsShowTheActiveGroupsInGroupOrderEachFollowedByASpace)
{
    addSecondGroup();
    // Activated in reverse, so that text built in order of activation would read "Second Default
    // Group ".
    plugin.instrument.activateGroup (plugin.instrument.groupAt (1));
    plugin.instrument.activateGroup (plugin.instrument.groupAt (0));
    testAccess (plugin.instrument).name() = "Grand";
    open (player ("<label 2=\"3\"/><label 2=\"1\"/>"));
    EXPECT_EQ (panel().labels[0]->getText(), "Default Group Second ");
    EXPECT_EQ (panel().labels[1]->getText(), "Grand");

    plugin.instrument.deactivateGroup (plugin.instrument.groupAt (0));
    plugin.instrument.deactivateGroup (plugin.instrument.groupAt (1));
    editor().refreshControls();
    // With no active group the text is empty, without even the trailing space.
    EXPECT_EQ (panel().labels[0]->getText(), "");
}

TEST_F (Bindings, ActionButtonsPanicAndOpenOnlyWebAddresses)
{
    open (player ("<button 2=\"9\"/>"));
    // Drops whatever opening the layout queued, so the one event below is the button's.
    takeEvents();
    editor().buttonClicked (panel().buttons[0]);
    const auto events = takeEvents();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].status, 0xB0);
    EXPECT_EQ (events[0].data1, 120) << "all sound off: the audio thread kills every voice";

    // This opens a second layout, so the button must be fetched from the new panel. The message
    // count starts from zero because the panic button shows no box.
    open (player ("<button 2=\"8\"/>"));
    editor().buttonClicked (panel().buttons[0]);
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].first, plugin.pluginName);
    EXPECT_TRUE (dialogs.messages[0].second.startsWith ("Vendor: ")) << "the information box";

    struct Site { const char* address; bool opens; };
    // The scheme decides: http and https pass, while other schemes and an empty address open
    // nothing.
    const Site sites[] = {
        { "https://www.brantwell.com/quillon", true },
        { "http://brantwell.com", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://brantwell.com", false },
        { "", false },
    };
    for (const auto& site : sites)
    {
        // Tries the address by both routes: first as the player's website attribute, reached
        // through binding 11, then as text in the button's own binding.
        open ("<player website=\"" + juce::String (site.address) + "\"><button 2=\"11\"/></player>");
        EXPECT_EQ (opened (site.address), site.opens) << site.address;

        open (player ("<button/>"));
        // Set after the panel was built, so the click handler has to read the binding at the time
        // of the click.
        panel().buttons[0]->getProperties().set ("2", site.address);
        EXPECT_EQ (opened (site.address), site.opens) << "text binding " << site.address;
    }
}

TEST_F (Bindings, AMomentaryNoteButtonPlaysWhilePressedAndLightsItsTwins)
{
    // Attribute 10 is the note: two buttons share note 60, and the third names 200, which is no
    // MIDI note.
    open (player ("<keyboard/><button 2=\"10\" 10=\"60\"/><button 2=\"10\" 10=\"60\"/><button 2=\"10\" 10=\"200\"/>"));
    auto& pressed = *panel().buttons[0];
    auto& twin = *panel().buttons[1];
    takeEvents();

    // A momentary note follows the pressed state and not the click, so the test changes the state
    // and does not call buttonClicked().
    pressed.setState (juce::Button::buttonDown);
    auto events = takeEvents();
    ASSERT_EQ (events.size(), 1u) << "the keyboard's listener does not queue it again";
    EXPECT_EQ (events[0].status, 0x90);
    // 0x90 is a note-on for channel 1, and the button sends a velocity of 100. The matching key is
    // lit at the same moment.
    EXPECT_EQ (events[0].data1, 60);
    EXPECT_EQ (events[0].data2, 100);
    EXPECT_TRUE (panel().keyboardState.isNoteOn (1, 60));
    // The other button follows through a posted message, so it changes once messages are pumped.
    guitest::pumpMessages();
    EXPECT_EQ (twin.getState(), juce::Button::buttonDown);
    EXPECT_TRUE (takeEvents().empty()) << "reflection plays nothing";

    pressed.setState (juce::Button::buttonNormal);
    events = takeEvents();
    ASSERT_EQ (events.size(), 1u);
    // Letting go sends a real note-off, 0x80, with velocity 0, and the key goes dark before
    // messages are pumped.
    EXPECT_EQ (events[0].status, 0x80);
    EXPECT_EQ (events[0].data2, 0);
    EXPECT_FALSE (panel().keyboardState.isNoteOn (1, 60));
    guitest::pumpMessages();
    EXPECT_EQ (twin.getState(), juce::Button::buttonNormal);

    panel().buttons[2]->setState (juce::Button::buttonDown);
    EXPECT_TRUE (takeEvents().empty()) << "a note outside 1 to 127 plays nothing";
}

TEST_F (Bindings, ATogglingNoteButtonSendsOnThenOffAndLeavesTheKeysAlone)
{
    open (player ("<keyboard/><button 2=\"10\" 10=\"62\" 3=\"1\"/>"));
    auto& button = *panel().buttons[0];
    takeEvents();

    // A holding button plays by its toggle state: the click that leaves it on sends the note-on,
    // and the click that leaves it off sends the note-off.
    button.setToggleState (true, juce::dontSendNotification);
    editor().buttonClicked (&button);
    button.setToggleState (false, juce::dontSendNotification);
    editor().buttonClicked (&button);

    const auto events = takeEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].status, 0x90);
    EXPECT_EQ (events[0].data1, 62);
    EXPECT_EQ (events[1].status, 0x80);
    EXPECT_FALSE (panel().keyboardState.isNoteOn (1, 62));
}

TEST_F (Bindings, IncomingControllersAndBendMoveTheirKnobsWithoutWritingBack)
{
    // Two knobs share controller 7 and must both move. The gain knob is there to show that MIDI
    // for other controls leaves it alone.
    open (player ("<knob 2=\"207\"/><knob 2=\"207\"/><knob 2=\"2\"/><knob 2=\"9\"/><button 2=\"10\" 10=\"64\"/>"));
    const float gain = plugin.instrument.parameters().gainDb;
    takeEvents();

    deliver (juce::MidiMessage::controllerEvent (1, 7, 127));
    // 16383 is the top of the 14-bit wheel range, so the bend knob must reach exactly 1.0.
    deliver (juce::MidiMessage::pitchWheel (1, 16383));
    deliver (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    EXPECT_EQ (panel().knobs[0]->getValue(), 1.0);
    EXPECT_EQ (panel().knobs[1]->getValue(), 1.0);
    // The same mapping as in the gain test, written the other way round: a gain of 0 dB gives (0 -
    // 6) / 36 + 1, about 0.833.
    EXPECT_NEAR (panel().knobs[2]->getValue(), (gain - 6.0) / 36.0 + 1.0, 1.0e-9);
    EXPECT_EQ (panel().knobs[3]->getValue(), 1.0);
    EXPECT_EQ (panel().buttons[0]->getState(), juce::Button::buttonDown);
    // Moving a knob for incoming MIDI must not notify its listener, or the controller would be
    // queued again as if the user had turned it.
    EXPECT_TRUE (takeEvents().empty());
    EXPECT_EQ (plugin.instrument.parameters().gainDb, gain);

    deliver (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0));
    EXPECT_EQ (panel().buttons[0]->getState(), juce::Button::buttonNormal) << "velocity 0 is a release";
}

TEST_F (Bindings, MetersRiseToThePeakSinceTheLastReadingAndClearIt)
{
    // Meter bindings count from 1 and levels from 0: binding 1 reads level 0 and binding 34 reads
    // level 33.
    open (player ("<meter 2=\"1\"/><meter 2=\"0\"/><meter 2=\"34\"/>"));
    // Lets every meter fall below its minimum first, so that the rise to the new peak is not
    // hidden by an older, higher level.
    for (auto* meter : panel().meters)
        while (meter->getLevelDb() >= meter->getMinimumDb())
            meter->fallStep();
    const float still = panel().meters[1]->getLevelDb();

    qsp::relaxedStore (plugin.meterLevels.levels[0], 0.5f);
    qsp::relaxedStore (plugin.meterLevels.levels[33], 2.0f);
    editor().updateMeters();
    // Levels are linear: 0.5 is about -6.02 dB, and 2.0 is about +6.02 dB, so a peak above full
    // scale is shown too.
    EXPECT_NEAR (panel().meters[0]->getLevelDb(), 20.0f * std::log10 (0.5f), 1.0e-4f);
    EXPECT_EQ (panel().meters[1]->getLevelDb(), still) << "binding 0 shows nothing";
    EXPECT_NEAR (panel().meters[2]->getLevelDb(), 20.0f * std::log10 (2.0f), 1.0e-4f);
    // Taking a reading resets the stored peak, so the next reading covers just the time since this
    // one.
    EXPECT_EQ (plugin.getMeterLevel (0), 0.0f);
    EXPECT_EQ (plugin.getMeterLevel (33), 0.0f);
}

TEST_F (Bindings, HostAutomationFromAnotherThreadReachesTheKnobsAtTheEditorsNextPoll)
{
    open (player ("<knob 2=\"2\"/><knob 2=\"100\"/>"));
    auto& gain = *panel().knobs[0];
    auto& groupGain = *panel().knobs[1];
    const auto parameterNamed = [this] (const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        // The cast gives both return statements the same type, which the lambda needs because its
        // return type is deduced.
        return static_cast<juce::AudioProcessorParameter*> (nullptr);
    };
    auto* hostGain = parameterNamed ("Gain");
    auto* hostGroupGain = parameterNamed ("Group 1 Gain");
    // Stops the test before the thread uses a null pointer if either parameter name has changed.
    ASSERT_TRUE (hostGain != nullptr && hostGroupGain != nullptr);
    // If a knob already stood at 1.0, the wait at the end would succeed without any automation.
    ASSERT_NE (gain.getValue(), 1.0);
    ASSERT_NE (groupGain.getValue(), 1.0);

    // As an audio or automation thread of the host: the editor is not reached from it.
    std::thread host ([&] { hostGain->setValue (1.0f); hostGroupGain->setValue (1.0f); });
    // Both values are stored before polling starts, and the thread is gone before anything it
    // captured by reference goes out of scope.
    host.join();
    // Pumps messages until both knobs have moved, with 2000 as the limit, so the editor's own
    // timer does the work.
    EXPECT_TRUE (qsptest::pumpMessagesUntil ([&] { return gain.getValue() == 1.0 && groupGain.getValue() == 1.0; }, 2000));
}
