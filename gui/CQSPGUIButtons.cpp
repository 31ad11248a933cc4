// Button actions and toggles, group selection, note buttons, incoming MIDI shown on
// the panel, and the meters.
#include "gui/CQSPGUI.h"

#include "engine/MRelaxed.h"
#include "gui/CBindings.h"
#include "processor/CQSP.h"

#include <cmath>

using namespace CBindings;
using qsp::relaxedStore;

namespace
{
constexpr int noteOnStatus = 0x90, noteOffStatus = 0x80, controllerStatus = 0xB0;
constexpr int allSoundOff = 120;
} // namespace

void CQSPGUI::buttonClicked (juce::Button* button)
{
    // Property "2" holds either text, taken as a web address, or the number of an action. Text
    // ends here even when it is no address, so it never reaches runButtonAction.
    const auto& bindingValue = button->getProperties()["2"];
    if (bindingValue.isString())
    {
        if (isWebAddress (bindingValue.toString()))
            openAddress (juce::URL (bindingValue.toString()));
        return;
    }
    if (const auto binding = bindingOf (*button))
        runButtonAction (*button, *binding);
}

bool CQSPGUI::isWebAddress (const juce::String& text)
{
    const auto address = text.trim();
    return (address.startsWithIgnoreCase ("http://") && address.length() > 7)
        || (address.startsWithIgnoreCase ("https://") && address.length() > 8);
}

void CQSPGUI::runButtonAction (juce::Button& button, int binding)
{
    auto& instrument = processor->instrument;
    const auto action = MButtonBinding (binding);
    switch (action)
    {
        case MButtonBinding::instrumentMenu: showInstrumentMenu(); return;
        case MButtonBinding::groupMenu: showGroupMenu(); return;
        case MButtonBinding::chooseInstrument: loadInstrumentChooser(); return;
        case MButtonBinding::previousInstrument: processor->loadInstrument (processor->currentProgramIndex - 1, {}, {}, false); return;
        case MButtonBinding::nextInstrument: processor->loadInstrument (processor->currentProgramIndex + 1, {}, {}, false); return;
        case MButtonBinding::previousGroup:
        case MButtonBinding::nextGroup:
            if (canTouchGroups())
            {
                int current = 0;
                {
                    // Held only to read the index and released before selectGroup, which locks the
                    // same mutex itself.
                    const qsp::ScopedLock lock (instrument.modelMutex);
                    current = instrument.currentGroupIndex();
                }
                // The result may lie outside the groups, such as -1 when stepping back from 0;
                // selectGroup ignores an index for which groupAt returns null.
                selectGroup (action == MButtonBinding::previousGroup ? current - 1 : current + 1);
            }
            return;
        case MButtonBinding::instrumentInfo: processor->showInstrumentInfo(); return;
        case MButtonBinding::allSoundOff:
            // Voices belong to the audio thread: it kills them all on "all sound off".
            instrument.addEvent (controllerStatus, 0, allSoundOff, 0, -1);
            return;
        case MButtonBinding::note:
            // Only toggling buttons play on a click. Momentary ones already sent their note from
            // buttonStateChanged, at the press and the release, and would sound twice.
            if (button.getClickingTogglesState())
                sendNote (button, button.getToggleState());
            return;
        case MButtonBinding::website:
            if (isWebAddress (playerPanel->websiteUrl))
                openAddress (juce::URL (playerPanel->websiteUrl.trim()));
            return;
        case MButtonBinding::groupReleaseTrigger:
        case MButtonBinding::groupMuted:
        case MButtonBinding::groupActive:
            toggleGroupFlag (button, action);
            return;
        case MButtonBinding::distortionOn:
        case MButtonBinding::delayOn:
        case MButtonBinding::chorusOn:
        case MButtonBinding::reverbOn:
        case MButtonBinding::convolutionOn:
            break; // the instrument's flags, below
        default:
            break;
    }

    // Reached by the actions that break and by numbers without a case above, so any binding that
    // instrumentFlag knows works here. The flag is stored before updateParameters so that the call
    // sees the new value.
    if (const auto* flag = instrumentFlag (binding); flag != nullptr && button.isToggleable())
    {
        relaxedStore (instrument.params.*(flag->field), button.getToggleState() ? 1 : 0);
        instrument.updateParameters();
    }
}

void CQSPGUI::toggleGroupFlag (juce::Button& button, MButtonBinding flag)
{
    if (! canTouchGroups())
        return;
    // One state goes to every target: groups that differed before the click end up alike.
    const bool on = button.getToggleState();
    auto& instrument = processor->instrument;
    const auto targets = getTargetGroups (button);

    if (flag == MButtonBinding::groupActive)
    {
        // Handed to the audio thread (applied here at once while audio is idle); repeated activations are ignored.
        for (const int target : targets)
            instrument.postChange ({ on ? EngineChange::Kind::activateGroup : EngineChange::Kind::deactivateGroup, target });
        return;
    }

    // Release trigger and mute are written directly, unlike activation. The lock spans lookup and
    // store, and targets without a group are skipped.
    const qsp::ScopedLock lock (instrument.modelMutex);
    for (const int target : targets)
        if (auto* group = instrument.groupAt (target))
            relaxedStore (flag == MButtonBinding::groupReleaseTrigger ? group->params.releaseTrigger : group->params.muted, on ? 1 : 0);
}

// Makes one group current and asks the engine to play it alone. The index is checked and stored
// under one lock, so the group cannot vanish in between.
void CQSPGUI::selectGroup (int index)
{
    auto& instrument = processor->instrument;
    if (! canTouchGroups())
        return;
    {
        const qsp::ScopedLock lock (instrument.modelMutex);
        if (instrument.groupAt (index) == nullptr)
            return;
        instrument.setCurrentGroup (index);
    }
    // Posted after the lock is released, as is the delegate's call, so neither runs with the model
    // locked.
    instrument.postChange ({ EngineChange::Kind::selectOnlyGroup, index });
    if (auto* delegate = instrument.getDelegate())
        delegate->onGroupsChanged();
}

// Note buttons and MIDI reflection ---------------------------------------------------------------

void CQSPGUI::buttonStateChanged (juce::Button* button)
{
    // Toggling buttons play from runButtonAction instead, and "reflecting" marks a state that
    // reflectMidi is setting.
    if (bindingOf (*button) != storedNumber (MButtonBinding::note) || button->getClickingTogglesState() || button->getName() == "reflecting")
        return;

    auto& runtime = button->getProperties();
    // State changes also arrive for hovering, so the last sent state is kept on the button. The
    // sequence over, down, over, normal sends one note-on at down and one note-off at the second
    // over.
    const bool wasDown = runtime.getWithDefault ("wasDown", false);
    if (button->getState() == juce::Button::buttonDown)
    {
        if (! wasDown)
        {
            sendNote (*button, true);
            runtime.set ("wasDown", true);
        }
    }
    else if (wasDown)
    {
        sendNote (*button, false);
        runtime.set ("wasDown", false);
    }
}

void CQSPGUI::sendNote (juce::Button& button, bool on)
{
    // A button without property "10" reads as 0 and is rejected with the other values outside 1 to
    // 127.
    const int note = button.getProperties().getWithDefault ("10", 0);
    if (note < 1 || note > 127)
        return;

    processor->instrument.addEvent (on ? noteOnStatus : noteOffStatus, 0, note, on ? 100 : 0, -1);
    // Toggling buttons reach the engine only; momentary ones also move the on-screen keys and post
    // a message.
    if (button.getClickingTogglesState())
        return;

    const auto midi = on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note);
    if (! playerPanel->keyboards.isEmpty())
    {
        // The keyboard state calls its listeners before processNextMidiEvent returns, so the flag
        // covers that call and then regains its earlier value.
        const juce::ScopedValueSetter<bool> mirroring (mirroringKeys, true);
        playerPanel->keyboardState.processNextMidiEvent (midi);
    }
    postNoteMessage (midi);
}

void CQSPGUI::reflectMidi (const juce::MidiMessage& midi)
{
    if (midi.isNoteOnOrOff())
    {
        for (auto* button : playerPanel->buttons)
        {
            // Without the contains test a missing note would convert to 0 and match note 0. The
            // loop runs on after a match, since several buttons may share a note.
            if (bindingOf (*button) != storedNumber (MButtonBinding::note) || ! button->getProperties().contains ("10")
                || (int) button->getProperties()["10"] != midi.getNoteNumber())
                continue;
            // The name keeps buttonStateChanged from playing the note again.
            button->setName ("reflecting");
            // Listeners run inside setState, so the name has to be in place before it and can be
            // cleared straight after.
            button->setState (midi.isNoteOn() ? juce::Button::buttonDown : juce::Button::buttonNormal);
            button->setName ({});
        }
    }

    for (auto* knob : playerPanel->knobs)
    {
        const auto binding = bindingOf (*knob);
        if (! binding)
            continue;
        // Both ranges are scaled to 0..1: controller value 127 gives 1.0, and a centred wheel,
        // 8192, gives about 0.5. No notification is sent, so the knob's listeners do not treat it
        // as a user's move.
        if (midi.isController() && controllerOf (*binding) == midi.getControllerNumber())
            knob->setValue (midi.getControllerValue() / 127.0, juce::dontSendNotification);
        else if (midi.isPitchWheel() && MKnobBinding (*binding) == MKnobBinding::bend)
            knob->setValue (midi.getPitchWheelValue() / 16383.0, juce::dontSendNotification);
    }
}

// Meters ---------------------------------------------------------------------------------------------

void CQSPGUI::updateMeters()
{
    for (auto* meter : playerPanel->meters)
    {
        const auto binding = bindingOf (*meter);
        const int n = binding.value_or (0);
        // Bindings 1 to 34 read levels 0 to 33; a missing or other binding counts as silence.
        const float level = n >= 1 && n <= 34 ? processor->getMeterLevel (n - 1) : 0.0f;
        // Zero is handled apart because its logarithm is minus infinity. A level of 0.5 gives
        // about -6 dB, and anything under 0.00001 stays at -100 dB.
        const float decibels = level <= 0.0f ? RLevelMeter::silenceDb
                                             : juce::jmax (RLevelMeter::silenceDb, 20.0f * std::log10 (level));
        // Meters are only raised here; their fall comes from the driver's timer.
        if (decibels > meter->getLevelDb())
            meter->setLevelDb (decibels);
    }
    // Done after the loop, because two meters may be bound to the same level.
    processor->resetMeters();
}
