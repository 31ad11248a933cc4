// What the editor does with each control's binding: reading settings into the
// controls, writing changes back, button actions, note buttons, labels, meters and
// incoming MIDI shown on the panel.
#include "gui/CQSPGUI.h"

#include "engine/MRelaxed.h"
#include "processor/CQSP.h"

#include <cmath>

using qsp::relaxedLoad;
using qsp::relaxedStore;

namespace
{
enum class Update { none, instrument, group };

/** Written: s = |x + add| (or x + add) x scale + offset, in single precision,
    truncated for integer fields. Shown: v = s x showScale + showOffset. */
struct Mapping
{
    float add = 0.0f, scale = 1.0f, offset = 0.0f;
    bool absolute = false;
    double showScale = 1.0, showOffset = 0.0;

    float written (double x) const
    {
        const float shifted = (float) x + add;
        return (absolute ? std::abs (shifted * scale) : shifted * scale) + offset;
    }
    double shown (double s) const { return s * showScale + showOffset; }
};

const Mapping identity {};
const Mapping decibels { -1.0f, 36.0f, 6.0f, false, 1.0 / 36.0, 1.0 - 6.0 / 36.0 };
const Mapping panning { -0.5f, 2.0f, 0.0f, false, 0.5, 0.5 };
const Mapping envelopeScale { 0.0f, 2.0f, 0.0f, false, 0.5, 0.0 };

template <typename Block, typename Field>
struct KnobField
{
    int binding;
    Field Block::*field;
    Mapping mapping;
    Update update;
    double reset; // -1: no reset
};

const KnobField<MInstrumentParams, float> instrumentReals[] = {
    { 1, &MInstrumentParams::glideTimeMs, { 0.0f, 1000.0f, 0.0f, true, 0.001, 0.0 }, Update::none, 0.5 },
    { 2, &MInstrumentParams::gainDb, decibels, Update::instrument, 1.0 - 6.0 / 36.0 },
    { 3, &MInstrumentParams::pan, panning, Update::instrument, 0.5 },
    { 4, &MInstrumentParams::lfoRateHz, { 0.001f, 20.0f, 0.0f, true, 1.0 / 20.0, 0.0 }, Update::instrument, 0.0 },
    { 5, &MInstrumentParams::lfoDepth, { 0.0f, 1.0f, 0.0f, true }, Update::none, 0.0 },
    { 6, &MInstrumentParams::reverbSend, { 0.0f, 1.0f, 0.0f, true }, Update::instrument, 0.0 },
    { 10, &MInstrumentParams::filterCutoff, identity, Update::instrument, 1.0 },
    { 400, &MInstrumentParams::distortionDrive, identity, Update::instrument, 0.5 },
    { 401, &MInstrumentParams::distortionGain, identity, Update::instrument, 0.5 },
    { 402, &MInstrumentParams::distortionMix, identity, Update::instrument, 0.5 },
    { 405, &MInstrumentParams::delayTimeSec, identity, Update::instrument, 0.25 },
    { 406, &MInstrumentParams::delayFeedback, identity, Update::instrument, 0.3 },
    { 407, &MInstrumentParams::delayMix, identity, Update::instrument, 0.5 },
    { 408, &MInstrumentParams::chorusFrequency, identity, Update::instrument, 0.5 },
    { 409, &MInstrumentParams::chorusMod, identity, Update::instrument, 0.5 },
    { 410, &MInstrumentParams::chorusMix, identity, Update::instrument, 0.5 },
    { 411, &MInstrumentParams::reverbSize, identity, Update::instrument, 0.5 },
    { 412, &MInstrumentParams::reverbDamping, identity, Update::instrument, 0.5 },
    { 413, &MInstrumentParams::reverbWidth, identity, Update::instrument, 0.5 },
    { 414, &MInstrumentParams::reverbMix, identity, Update::instrument, 0.5 },
};

const KnobField<MInstrumentParams, int32_t> instrumentIntegers[] = {
    { 7, &MInstrumentParams::velocityFloorDb, { -1.0f, 60.0f, 0.0f, false, 1.0 / 60.0, 1.0 }, Update::instrument, 0.0 },
    { 8, &MInstrumentParams::velocityTopTrimDb, { -1.0f, 30.0f, 0.0f, false, 1.0 / 30.0, 1.0 }, Update::instrument, 1.0 },
    { 11, &MInstrumentParams::fixedVelocity, { 0.0f, 127.0f, 0.0f, false, 1.0 / 127.0, 0.0 }, Update::none, -1.0 },
};

const KnobField<MGroupParams, float> groupReals[] = {
    { 100, &MGroupParams::gainDb, decibels, Update::group, 1.0 - 6.0 / 36.0 },
    { 101, &MGroupParams::attackScale, envelopeScale, Update::group, 0.5 },
    { 102, &MGroupParams::decayScale, envelopeScale, Update::group, 0.5 },
    { 103, &MGroupParams::sustainScale, envelopeScale, Update::group, 0.5 },
    { 104, &MGroupParams::releaseScale, envelopeScale, Update::group, 0.5 },
    { 105, &MGroupParams::releaseTriggerDecayMs, { 0.0f, 1000.0f, 0.0f, false, 0.001, 0.0 }, Update::group, 0.0 },
    { 106, &MGroupParams::pan, panning, Update::group, 0.5 },
    { 107, &MGroupParams::transpose, { -0.5f, 24.0f, 0.0f, false, 1.0 / 24.0, 0.5 }, Update::none, 0.5 },
};

struct ChoiceField
{
    int binding;
    int32_t MInstrumentParams::*field;
    Update update;
};

const ChoiceField instrumentChoices[] = {
    { 1, &MInstrumentParams::interpolation, Update::none },
    { 2, &MInstrumentParams::velocityCurve, Update::none },
    { 3, &MInstrumentParams::voiceMode, Update::none },
    { 4, &MInstrumentParams::lfoShape, Update::instrument },
    { 5, &MInstrumentParams::lfoTarget, Update::none },
    { 6, &MInstrumentParams::lfoDepthSource, Update::none },
    { 7, &MInstrumentParams::filterType, Update::instrument },
    { 200, &MInstrumentParams::delaySyncLeft, Update::instrument },
    { 201, &MInstrumentParams::delaySyncRight, Update::instrument },
};

struct GroupChoice
{
    int binding;
    int32_t MGroupParams::*field;
    int highest;
};

const GroupChoice groupChoices[] = {
    { 100, &MGroupParams::activation, std::numeric_limits<int>::max() },
    { 101, &MGroupParams::selection, std::numeric_limits<int>::max() },
    { 102, &MGroupParams::outputBus, 15 },
};

struct FlagField
{
    int binding;
    int32_t MInstrumentParams::*field;
};

const FlagField instrumentFlags[] = {
    { 200, &MInstrumentParams::distortionOn },
    { 201, &MInstrumentParams::delayOn },
    { 202, &MInstrumentParams::chorusOn },
    { 203, &MInstrumentParams::reverbOn },
    { 204, &MInstrumentParams::convolutionOn },
};

template <typename Entry, size_t count>
const Entry* find (const Entry (&table)[count], int binding)
{
    for (const auto& entry : table)
        if (entry.binding == binding)
            return &entry;
    return nullptr;
}

constexpr int bendBinding = 9;
constexpr int firstControllerBinding = 200, lastControllerBinding = 399;
constexpr int groupReleaseTrigger = 100, groupMuted = 101, groupActive = 102;

bool isControllerBinding (int binding) { return binding >= firstControllerBinding && binding <= lastControllerBinding; }

/** The MIDI controller of a binding, or -1 for 328 to 399, which name none. */
int controllerOf (int binding)
{
    const int controller = binding - firstControllerBinding;
    return isControllerBinding (binding) && controller <= 127 ? controller : -1;
}

bool isKnobBinding (int binding)
{
    return binding == bendBinding || isControllerBinding (binding) || find (instrumentReals, binding) != nullptr
        || find (instrumentIntegers, binding) != nullptr || find (groupReals, binding) != nullptr;
}

/** The control's binding as an integer, or nothing when it is absent or text. */
std::optional<int> bindingOf (const juce::Component& control)
{
    const auto& binding = control.getProperties()["2"];
    return binding.isInt() ? std::optional<int> ((int) binding) : std::nullopt;
}

constexpr int noteOnStatus = 0x90, noteOffStatus = 0x80, controllerStatus = 0xB0;
constexpr int allSoundOff = 120;
// Longer target texts would cost a slow parse on every refresh; no instrument has that many groups.
constexpr int maxTargetDigits = 1000;
} // namespace

bool CQSPGUI::canTouchGroups() const
{
    // While a load rebuilds the group list the old groups are going away.
    return ! processor->isLoading;
}

juce::Array<int> CQSPGUI::getTargetGroups (const juce::Component& control) const
{
    juce::Array<int> targets;
    if (! canTouchGroups())
        return targets;

    auto& instrument = processor->instrument;
    const qsp::ScopedLock lock (instrument.modelMutex);
    const auto& text = control.getProperties()["9"];
    if (! text.isVoid() && text.toString().length() <= maxTargetDigits)
    {
        juce::BigInteger bits;
        bits.parseString (text.toString(), 10);
        for (int i = 0; i < instrument.groupCount(); ++i)
            if (bits[i])
                targets.add (i);
    }
    if (targets.isEmpty())
        if (const int current = instrument.currentGroupIndex(); current >= 0)
            targets.add (current);
    return targets;
}

int CQSPGUI::getFirstTargetGroup (const juce::Component& control) const
{
    const auto targets = getTargetGroups (control);
    return targets.isEmpty() ? -1 : targets.getFirst();
}

double CQSPGUI::getNormalisedValue (int groupIndex, const juce::var& bindingValue) const
{
    if (! bindingValue.isInt())
        return 0.0;
    const int binding = bindingValue;
    auto& instrument = processor->instrument;

    if (const auto* entry = find (instrumentReals, binding))
        return entry->mapping.shown (relaxedLoad (instrument.params.*(entry->field)));
    if (const auto* entry = find (instrumentIntegers, binding))
        return entry->mapping.shown (relaxedLoad (instrument.params.*(entry->field)));
    if (binding == bendBinding)
        return relaxedLoad (instrument.bendValue) * 0.5 + 0.5;
    if (const auto* entry = find (groupReals, binding); entry != nullptr && canTouchGroups())
    {
        const qsp::ScopedLock lock (instrument.modelMutex);
        if (const auto* group = instrument.groupAt (groupIndex))
            return entry->mapping.shown (relaxedLoad (group->params.*(entry->field)));
    }
    return 0.0;
}

void CQSPGUI::setNormalisedValue (const juce::Array<int>& groupIndices, const juce::var& bindingValue, double x)
{
    if (! bindingValue.isInt())
        return;
    const int binding = bindingValue;
    auto& instrument = processor->instrument;

    if (const auto* entry = find (instrumentReals, binding))
    {
        relaxedStore (instrument.params.*(entry->field), entry->mapping.written (x));
        if (entry->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* integer = find (instrumentIntegers, binding))
    {
        relaxedStore (instrument.params.*(integer->field), (int32_t) integer->mapping.written (x));
        if (integer->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* groupEntry = find (groupReals, binding); groupEntry != nullptr && canTouchGroups())
    {
        {
            const qsp::ScopedLock lock (instrument.modelMutex);
            for (const int index : groupIndices)
                if (auto* group = instrument.groupAt (index))
                    relaxedStore (group->params.*(groupEntry->field), groupEntry->mapping.written (x));
        }
        if (groupEntry->update == Update::group)
            for (const int index : groupIndices)
                instrument.requestGroupUpdate (index);
    }
    else if (binding == bendBinding)
    {
        instrument.setBendValue (((float) x - 0.5f) * 2.0f);
    }
    else if (const int controller = controllerOf (binding); controller >= 0)
    {
        instrument.addEvent (controllerStatus, 0, controller, juce::roundToInt (x * 127.0), -1);
    }
}

double CQSPGUI::getResetValue (const juce::var& bindingValue)
{
    if (! bindingValue.isInt())
        return -1.0;
    const int binding = bindingValue;
    if (const auto* entry = find (instrumentReals, binding))
        return entry->reset;
    if (const auto* entry = find (instrumentIntegers, binding))
        return entry->reset;
    if (const auto* entry = find (groupReals, binding))
        return entry->reset;
    return binding == bendBinding ? 0.5 : -1.0;
}

// Refreshing ----------------------------------------------------------------------------------

void CQSPGUI::refreshControls()
{
    if (playerPanel == nullptr || processor->isLoading)
        return;
    refreshKnobsAndFaders();
    refreshCombos();
    refreshButtons();
    refreshInstrumentLabels();
    refreshGroupLabels();
}

void CQSPGUI::refreshKnobsAndFaders()
{
    for (auto* knob : playerPanel->knobs)
    {
        const auto binding = bindingOf (*knob);
        if (! binding || ! isKnobBinding (*binding))
            continue;
        if (*binding == 1 || *binding == 10)
            knob->setSkewFactor (0.2, false);

        double value = 0.0;
        if (isControllerBinding (*binding))
        {
            const int controller = controllerOf (*binding);
            value = controller >= 0 ? relaxedLoad (processor->instrument.controllerValue[controller]) / 127.0 : 0.0;
        }
        else
        {
            value = getNormalisedValue (getFirstTargetGroup (*knob), *binding);
        }

        const double reset = getResetValue (*binding);
        if (reset >= 0.0)
            knob->setDoubleClickReturnValue (true, reset, juce::ModifierKeys::altModifier);
        else
            knob->setDoubleClickReturnValue (false, 0.0);
        knob->setValue (value, juce::dontSendNotification);
    }

    for (auto* fader : playerPanel->faders)
    {
        const auto binding = bindingOf (*fader);
        if (! binding || ! isKnobBinding (*binding))
            continue;
        // Controller bindings show nothing on faders.
        const double shown = isControllerBinding (*binding) ? 0.0 : getNormalisedValue (getFirstTargetGroup (*fader), *binding);
        const auto value = (float) juce::jlimit (0.0, 1.0, shown);
        if (value != fader->getValue())
            fader->setValue (value, false, false);
    }
}

void CQSPGUI::refreshCombos()
{
    auto& instrument = processor->instrument;
    for (auto* combo : playerPanel->combos)
    {
        const auto binding = bindingOf (*combo);
        if (! binding || combo->getNumItems() == 0)
            continue;

        if (const auto* entry = find (instrumentChoices, *binding))
        {
            combo->setSelectedItemIndex (relaxedLoad (instrument.params.*(entry->field)), juce::dontSendNotification);
        }
        else if (const auto* choice = find (groupChoices, *binding); choice != nullptr && canTouchGroups())
        {
            const int first = getFirstTargetGroup (*combo);
            const qsp::ScopedLock lock (instrument.modelMutex);
            if (const auto* group = instrument.groupAt (first))
                combo->setSelectedItemIndex (relaxedLoad (group->params.*(choice->field)), juce::dontSendNotification);
        }
    }
}

void CQSPGUI::refreshButtons()
{
    auto& instrument = processor->instrument;
    for (auto* button : playerPanel->buttons)
    {
        const auto binding = bindingOf (*button);
        if (! binding)
            continue;

        if (const auto* flag = find (instrumentFlags, *binding))
        {
            button->setToggleState (relaxedLoad (instrument.params.*(flag->field)) != 0, juce::dontSendNotification);
        }
        else if ((*binding == groupReleaseTrigger || *binding == groupMuted || *binding == groupActive) && canTouchGroups())
        {
            const int first = getFirstTargetGroup (*button);
            const qsp::ScopedLock lock (instrument.modelMutex);
            const auto* group = instrument.groupAt (first);
            if (group == nullptr)
                continue;
            const auto& params = group->params;
            const int32_t value = *binding == groupReleaseTrigger ? relaxedLoad (params.releaseTrigger)
                                : *binding == groupMuted          ? relaxedLoad (params.muted)
                                                                  : relaxedLoad (params.active);
            button->setToggleState (value != 0, juce::dontSendNotification);
        }
    }
}

void CQSPGUI::refreshInstrumentLabels()
{
    for (auto* label : playerPanel->labels)
        if (bindingOf (*label) == 1)
            label->setText (juce::String::fromUTF8 (processor->instrument.name.c_str()), juce::dontSendNotification);
}

void CQSPGUI::refreshGroupLabels()
{
    if (! canTouchGroups())
        return;
    auto& instrument = processor->instrument;
    const qsp::ScopedLock lock (instrument.modelMutex);

    for (auto* label : playerPanel->labels)
    {
        const auto binding = bindingOf (*label);
        if (binding == 2)
        {
            if (instrument.currentGroup() == nullptr)
                instrument.setCurrentGroup (0);
            if (const auto* current = instrument.currentGroup())
                label->setText (juce::String::fromUTF8 (current->name.c_str()), juce::dontSendNotification);
        }
        else if (binding == 3)
        {
            // A group's `active` flag follows its place in the active list.
            juce::String names;
            for (int i = 0; i < instrument.groupCount(); ++i)
                if (const auto* group = instrument.groupAt (i); relaxedLoad (group->params.active) != 0)
                    names << juce::String::fromUTF8 (group->name.c_str()) << " ";
            label->setText (names, juce::dontSendNotification);
        }
    }
}

// Writing ---------------------------------------------------------------------------------------

void CQSPGUI::sliderValueChanged (juce::Slider* slider)
{
    setNormalisedValue (getTargetGroups (*slider), slider->getProperties()["2"], slider->getValue());
}

void CQSPGUI::faderValueChanged (RFader* fader, bool)
{
    setNormalisedValue (getTargetGroups (*fader), fader->getProperties()["2"], fader->getValue());
}

void CQSPGUI::comboBoxChanged (juce::ComboBox* combo)
{
    writeCombo (*combo);
}

void CQSPGUI::writeCombo (juce::ComboBox& combo)
{
    const auto binding = bindingOf (combo);
    const int index = combo.getSelectedItemIndex();
    if (! binding || index < 0)
        return;
    auto& instrument = processor->instrument;

    if (const auto* entry = find (instrumentChoices, *binding))
    {
        relaxedStore (instrument.params.*(entry->field), index);
        if (entry->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* choice = find (groupChoices, *binding); choice != nullptr && canTouchGroups())
    {
        const auto targets = getTargetGroups (combo);
        const qsp::ScopedLock lock (instrument.modelMutex);
        for (const int target : targets)
            if (auto* group = instrument.groupAt (target))
                relaxedStore (group->params.*(choice->field), juce::jmin (index, choice->highest));
    }
}

void CQSPGUI::buttonClicked (juce::Button* button)
{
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
    switch (binding)
    {
        case 1: showInstrumentMenu(); return;
        case 2: showGroupMenu(); return;
        case 3: loadInstrumentChooser(); return;
        case 4: processor->loadInstrument (processor->currentProgramIndex - 1, {}, {}, false); return;
        case 5: processor->loadInstrument (processor->currentProgramIndex + 1, {}, {}, false); return;
        case 6:
        case 7:
            if (canTouchGroups())
            {
                int current = 0;
                {
                    const qsp::ScopedLock lock (instrument.modelMutex);
                    current = instrument.currentGroupIndex();
                }
                selectGroup (binding == 6 ? current - 1 : current + 1);
            }
            return;
        case 9:
            // Voices belong to the audio thread: it kills them all on "all sound off".
            instrument.addEvent (controllerStatus, 0, allSoundOff, 0, -1);
            return;
        case 10:
            if (button.getClickingTogglesState())
                sendNote (button, button.getToggleState());
            return;
        case 11:
            if (isWebAddress (playerPanel->websiteUrl))
                openAddress (juce::URL (playerPanel->websiteUrl.trim()));
            return;
        case groupReleaseTrigger:
        case groupMuted:
        case groupActive:
            toggleGroupFlag (button, binding);
            return;
        default:
            break;
    }

    if (const auto* flag = find (instrumentFlags, binding); flag != nullptr && button.isToggleable())
    {
        relaxedStore (instrument.params.*(flag->field), button.getToggleState() ? 1 : 0);
        instrument.updateParameters();
    }
}

void CQSPGUI::toggleGroupFlag (juce::Button& button, int binding)
{
    if (! canTouchGroups())
        return;
    const bool on = button.getToggleState();
    auto& instrument = processor->instrument;
    const auto targets = getTargetGroups (button);

    if (binding == groupActive)
    {
        // The audio thread alone changes the active list; it ignores repeated activations.
        for (const int target : targets)
            instrument.postChange ({ on ? EngineChange::Kind::activateGroup : EngineChange::Kind::deactivateGroup, target });
        return;
    }

    const qsp::ScopedLock lock (instrument.modelMutex);
    for (const int target : targets)
        if (auto* group = instrument.groupAt (target))
            relaxedStore (binding == groupReleaseTrigger ? group->params.releaseTrigger : group->params.muted, on ? 1 : 0);
}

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
    instrument.postChange ({ EngineChange::Kind::selectOnlyGroup, index });
    if (auto* delegate = instrument.getDelegate())
        delegate->onGroupsChanged();
}

// Note buttons and MIDI reflection ---------------------------------------------------------------

void CQSPGUI::buttonStateChanged (juce::Button* button)
{
    if (bindingOf (*button) != 10 || button->getClickingTogglesState() || button->getName() == "reflecting")
        return;

    auto& runtime = button->getProperties();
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
    const int note = button.getProperties().getWithDefault ("10", 0);
    if (note < 1 || note > 127)
        return;

    processor->instrument.addEvent (on ? noteOnStatus : noteOffStatus, 0, note, on ? 100 : 0, -1);
    if (button.getClickingTogglesState())
        return;

    const auto midi = on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note);
    if (! playerPanel->keyboards.isEmpty())
    {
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
            if (bindingOf (*button) != 10 || ! button->getProperties().contains ("10")
                || (int) button->getProperties()["10"] != midi.getNoteNumber())
                continue;
            // The name keeps buttonStateChanged from playing the note again.
            button->setName ("reflecting");
            button->setState (midi.isNoteOn() ? juce::Button::buttonDown : juce::Button::buttonNormal);
            button->setName ({});
        }
    }

    for (auto* knob : playerPanel->knobs)
    {
        const auto binding = bindingOf (*knob);
        if (! binding)
            continue;
        if (midi.isController() && *binding >= firstControllerBinding && midi.getControllerNumber() + firstControllerBinding == *binding)
            knob->setValue (midi.getControllerValue() / 127.0, juce::dontSendNotification);
        else if (midi.isPitchWheel() && *binding == bendBinding)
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
        const float level = n >= 1 && n <= 34 ? processor->getMeterLevel (n - 1) : 0.0f;
        const float decibels = level <= 0.0f ? -100.0f : juce::jmax (-100.0f, 20.0f * std::log10 (level));
        if (decibels > meter->getLevelDb())
            meter->setLevelDb (decibels);
    }
    processor->resetMeters();
}
