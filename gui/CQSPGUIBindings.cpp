// Settings shown on and written from knobs, faders and combo boxes, the target
// groups of group bindings, and refreshing every control from the instrument.
#include "gui/CQSPGUI.h"

#include "engine/MRelaxed.h"
#include "gui/CBindings.h"
#include "platform/QspLimits.h"
#include "processor/CInstrumentText.h"
#include "processor/CQSP.h"

using namespace CBindings;
using qsp::relaxedLoad;
using qsp::relaxedStore;

namespace
{
// The control-change status without a channel, which addEvent takes as a separate argument.
constexpr int controllerStatus = 0xB0;
} // namespace

// Asked before group parameters are read or written. During a load getTargetGroups therefore
// returns nothing, and the group settings on the panel keep what they last showed.
bool CQSPGUI::canTouchGroups() const
{
    // While a load rebuilds the group list the old groups are going away.
    return ! processor->isLoading;
}

// Reads property "9" as a decimal number whose bits name groups: "5" is binary 101 and selects
// groups 0 and 2. Bits beyond the last group are ignored. A missing, zero or overlong text selects
// nothing and falls back to the current group.
juce::Array<int> CQSPGUI::getTargetGroups (const juce::Component& control) const
{
    juce::Array<int> targets;
    if (! canTouchGroups())
        return targets;

    auto& instrument = processor->instrument;
    // One lock covers both the group count and the current index, so the result describes a single
    // state of the model.
    const qsp::ScopedLock lock (instrument.modelMutex);
    const auto& text = control.getProperties()["9"];
    // The length limit comes before parsing, so a layout cannot make BigInteger work through a
    // number of arbitrary size.
    if (! text.isVoid() && text.toString().length() <= qsp::limits::maxTargetDigits)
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

// Tries the instrument's parameters, then bend, then the group's parameters. Instrument values are
// read with relaxed loads and no lock, while group values need the model lock because the group
// object itself could go away. Controller bindings match none of these and give 0, so
// refreshKnobsAndFaders reads them itself.
double CQSPGUI::getNormalisedValue (int groupIndex, const juce::var& bindingValue) const
{
    if (! bindingValue.isInt())
        return 0.0;
    const int binding = bindingValue;
    auto& instrument = processor->instrument;

    if (const auto* entry = instrumentReal (binding))
        return entry->mapping.shown (relaxedLoad (instrument.params.*(entry->field)));
    if (const auto* entry = instrumentInteger (binding))
        return entry->mapping.shown (relaxedLoad (instrument.params.*(entry->field)));
    // Bend runs from -1 to 1: the centre 0 shows as 0.5, and a bend of 0.5 shows as 0.75.
    // setNormalisedValue applies the inverse.
    if (MKnobBinding (binding) == MKnobBinding::bend)
        return relaxedLoad (instrument.bendValue) * 0.5 + 0.5;
    if (const auto* entry = groupReal (binding); entry != nullptr && canTouchGroups())
    {
        const qsp::ScopedLock lock (instrument.modelMutex);
        if (const auto* group = instrument.groupAt (groupIndex))
            return entry->mapping.shown (relaxedLoad (group->params.*(entry->field)));
    }
    return 0.0;
}

// The write side of getNormalisedValue, which also covers controllers. A stored value is followed
// by an update request only where the table entry asks for one, and group entries are skipped
// during a load.
void CQSPGUI::setNormalisedValue (const juce::Array<int>& groupIndices, const juce::var& bindingValue, double x)
{
    if (! bindingValue.isInt())
        return;
    const int binding = bindingValue;
    auto& instrument = processor->instrument;

    if (const auto* entry = instrumentReal (binding))
    {
        relaxedStore (instrument.params.*(entry->field), entry->mapping.written (x));
        if (entry->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* integer = instrumentInteger (binding))
    {
        // The cast drops any fraction left by the mapping.
        relaxedStore (instrument.params.*(integer->field), (int32_t) integer->mapping.written (x));
        if (integer->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* groupEntry = groupReal (binding); groupEntry != nullptr && canTouchGroups())
    {
        {
            // The lock is held just for the stores. It is released at the end of this block,
            // before the group updates are requested.
            const qsp::ScopedLock lock (instrument.modelMutex);
            for (const int index : groupIndices)
                if (auto* group = instrument.groupAt (index))
                    relaxedStore (group->params.*(groupEntry->field), groupEntry->mapping.written (x));
        }
        if (groupEntry->update == Update::group)
            for (const int index : groupIndices)
                instrument.requestGroupUpdate (index);
    }
    else if (MKnobBinding (binding) == MKnobBinding::bend)
    {
        // Maps 0 to 1 back onto -1 to 1, so 0.75 becomes a bend of 0.5.
        instrument.setBendValue (((float) x - 0.5f) * 2.0f);
    }
    else if (const int controller = controllerOf (binding); controller >= 0)
    {
        // Controllers are queued as MIDI events on channel 0 instead of being stored here. The
        // position is rounded to 7 bits, so 0.5 becomes 64.
        instrument.addEvent (controllerStatus, 0, controller, juce::roundToInt (x * 127.0), -1);
    }
}

// Looks the binding up in the same tables as getNormalisedValue. Real positions lie in 0 to 1,
// which leaves -1 free to mean that there is no reset; bend returns to its centre, 0.5.
double CQSPGUI::getResetValue (const juce::var& bindingValue)
{
    if (! bindingValue.isInt())
        return -1.0;
    const int binding = bindingValue;
    if (const auto* entry = instrumentReal (binding))
        return entry->reset;
    if (const auto* entry = instrumentInteger (binding))
        return entry->reset;
    if (const auto* entry = groupReal (binding))
        return entry->reset;
    return MKnobBinding (binding) == MKnobBinding::bend ? 0.5 : -1.0;
}

// Refreshing ----------------------------------------------------------------------------------

void CQSPGUI::refreshControls()
{
    // Returning early leaves the controls as they are during a load. The refresh in showLayout
    // fills them in afterwards.
    if (playerPanel == nullptr || processor->isLoading)
        return;
    refreshKnobsAndFaders();
    refreshCombos();
    refreshButtons();
    refreshInstrumentLabels();
    refreshGroupLabels();
}

// Moves knobs and faders to the instrument's values without telling their listeners. Controls with
// no binding, or with one that is not a knob binding, are left alone.
void CQSPGUI::refreshKnobsAndFaders()
{
    for (auto* knob : playerPanel->knobs)
    {
        const auto binding = bindingOf (*knob);
        if (! binding || ! isKnobBinding (*binding))
            continue;
        // A skew of 0.2 gives the low end more travel: on a knob from 0 to 1 the middle position
        // stands for 0.5 to the power of 5, about 0.031.
        if (const auto knobBinding = MKnobBinding (*binding); knobBinding == MKnobBinding::glide || knobBinding == MKnobBinding::filterCutoff)
            knob->setSkewFactor (0.2, false);

        double value = 0.0;
        if (isControllerBinding (*binding))
        {
            const int controller = controllerOf (*binding);
            // Controllers are kept as 0 to 127, so 127 shows as 1.0. A binding with no controller
            // number shows 0 and is not used as an array index.
            value = controller >= 0 ? relaxedLoad (processor->instrument.controllerValue[controller]) / 127.0 : 0.0;
        }
        else
        {
            value = getNormalisedValue (getFirstTargetGroup (*knob), *binding);
        }

        const double reset = getResetValue (*binding);
        // A negative reset switches the double-click off, which also clears a reset left from an
        // earlier binding. Otherwise a single click with Alt held resets the knob as well.
        if (reset >= 0.0)
            knob->setDoubleClickReturnValue (true, reset, juce::ModifierKeys::altModifier);
        else
            knob->setDoubleClickReturnValue (false, 0.0);
        // With a notification this would come back through sliderValueChanged and write the shown
        // value into the instrument.
        knob->setValue (value, juce::dontSendNotification);
    }

    for (auto* fader : playerPanel->faders)
    {
        const auto binding = bindingOf (*fader);
        if (! binding || ! isKnobBinding (*binding))
            continue;
        // Controller bindings show nothing on faders.
        const double shown = isControllerBinding (*binding) ? 0.0 : getNormalisedValue (getFirstTargetGroup (*fader), *binding);
        // Narrowed to float before the comparison, so a fader that already shows this value is not
        // set again.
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
        // A combo box without items has no index to select.
        if (! binding || combo->getNumItems() == 0)
            continue;

        if (const auto* entry = instrumentChoice (*binding))
        {
            combo->setSelectedItemIndex (relaxedLoad (instrument.params.*(entry->field)), juce::dontSendNotification);
        }
        else if (const auto* choice = groupChoice (*binding); choice != nullptr && canTouchGroups())
        {
            // Resolved before the lock below, because getFirstTargetGroup takes the same mutex
            // itself.
            const int first = getFirstTargetGroup (*combo);
            const qsp::ScopedLock lock (instrument.modelMutex);
            // If the group is not there, the combo box keeps its previous selection.
            if (const auto* group = instrument.groupAt (first))
                combo->setSelectedItemIndex (relaxedLoad (group->params.*(choice->field)), juce::dontSendNotification);
        }
    }
}

// Sets the toggle state of buttons that stand for an instrument flag or for one of three group
// flags. Buttons with other bindings, such as plain actions, keep their state.
void CQSPGUI::refreshButtons()
{
    auto& instrument = processor->instrument;
    for (auto* button : playerPanel->buttons)
    {
        const auto binding = bindingOf (*button);
        if (! binding)
            continue;

        if (const auto* flag = instrumentFlag (*binding))
        {
            button->setToggleState (relaxedLoad (instrument.params.*(flag->field)) != 0, juce::dontSendNotification);
        }
        else if (const auto groupFlag = MButtonBinding (*binding);
                 (groupFlag == MButtonBinding::groupReleaseTrigger || groupFlag == MButtonBinding::groupMuted
                  || groupFlag == MButtonBinding::groupActive)
                 && canTouchGroups())
        {
            // With several target groups the button shows the state of the first one only.
            const int first = getFirstTargetGroup (*button);
            const qsp::ScopedLock lock (instrument.modelMutex);
            const auto* group = instrument.groupAt (first);
            if (group == nullptr)
                continue;
            const auto& params = group->params;
            const int32_t value = groupFlag == MButtonBinding::groupReleaseTrigger ? relaxedLoad (params.releaseTrigger)
                                : groupFlag == MButtonBinding::groupMuted          ? relaxedLoad (params.muted)
                                                                                   : relaxedLoad (params.active);
            // Any value other than 0 counts as on. No notification is sent, so a refresh does not
            // count as a click.
            button->setToggleState (value != 0, juce::dontSendNotification);
        }
    }
}

void CQSPGUI::refreshInstrumentLabels()
{
    auto& instrument = processor->instrument;
    std::string name;
    {
        // A load may be replacing it on the loading thread.
        const qsp::ScopedLock lock (instrument.modelMutex);
        // Copied under the lock, so the text conversion and the label updates below run without
        // holding it.
        name = instrument.name;
    }
    // A pending failure text takes the place of the name until instrumentLoaded clears it.
    const auto text = loadFailureText.isNotEmpty() ? loadFailureText : CInstrumentText::fromBytes (name);
    for (auto* label : playerPanel->labels)
        if (bindingOf (*label) == storedNumber (MLabelBinding::instrumentName))
            label->setText (text, juce::dontSendNotification);
}

void CQSPGUI::refreshGroupLabels()
{
    if (! canTouchGroups())
        return;
    auto& instrument = processor->instrument;
    // Held for the whole loop, because the group pointers and their names are used until the last
    // label is set.
    const qsp::ScopedLock lock (instrument.modelMutex);

    for (auto* label : playerPanel->labels)
    {
        const auto binding = bindingOf (*label);
        if (binding == storedNumber (MLabelBinding::groupName))
        {
            // With no current group the first one is made current, so this refresh can change the
            // instrument's state. If there are no groups at all, the label keeps its old text.
            if (instrument.currentGroup() == nullptr)
                instrument.setCurrentGroup (0);
            if (const auto* current = instrument.currentGroup())
                label->setText (CInstrumentText::fromBytes (current->name), juce::dontSendNotification);
        }
        else if (binding == storedNumber (MLabelBinding::activeGroups))
        {
            // A group's `active` flag follows its place in the active list.
            juce::String names;
            // Collects the names in group order with a space after each, so active groups Lead and
            // Bass give "Lead Bass ".
            for (int i = 0; i < instrument.groupCount(); ++i)
                if (const auto* group = instrument.groupAt (i); relaxedLoad (group->params.active) != 0)
                    names << CInstrumentText::fromBytes (group->name) << " ";
            label->setText (names, juce::dontSendNotification);
        }
    }
}

// Writing ---------------------------------------------------------------------------------------

void CQSPGUI::sliderValueChanged (juce::Slider* slider)
{
    // Knobs hold the normalised position itself, so the slider's value is passed on unscaled. An
    // empty target list still lets instrument-wide bindings through.
    setNormalisedValue (getTargetGroups (*slider), slider->getProperties()["2"], slider->getValue());
}

// The second argument is not looked at, so intermediate positions of a drag are written just like
// the final one.
void CQSPGUI::faderValueChanged (RFader* fader, bool)
{
    setNormalisedValue (getTargetGroups (*fader), fader->getProperties()["2"], fader->getValue());
}

void CQSPGUI::comboBoxChanged (juce::ComboBox* combo)
{
    writeCombo (*combo);
}

// Stores the selected item's index as the parameter value, for the whole instrument or for the
// target groups. An index of -1, meaning that nothing is selected, is not written.
void CQSPGUI::writeCombo (juce::ComboBox& combo)
{
    const auto binding = bindingOf (combo);
    const int index = combo.getSelectedItemIndex();
    if (! binding || index < 0)
        return;
    auto& instrument = processor->instrument;

    if (const auto* entry = instrumentChoice (*binding))
    {
        relaxedStore (instrument.params.*(entry->field), index);
        if (entry->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* choice = groupChoice (*binding); choice != nullptr && canTouchGroups())
    {
        // Fetched before the lock, since getTargetGroups takes the same mutex itself.
        const auto targets = getTargetGroups (combo);
        const qsp::ScopedLock lock (instrument.modelMutex);
        // Group choices are capped at the entry's highest value: with a highest of 3, item index 5
        // is stored as 3. An index whose group no longer exists is passed over.
        for (const int target : targets)
            if (auto* group = instrument.groupAt (target))
                relaxedStore (group->params.*(choice->field), juce::jmin (index, choice->highest));
    }
}
