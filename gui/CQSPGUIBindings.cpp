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
constexpr int controllerStatus = 0xB0;
} // namespace

juce::Array<int> CQSPGUI::getTargetGroups (const juce::Component& control) const
{
    juce::Array<int> targets;
    // While a load rebuilds the group list the view shows none.
    const auto groups = processor->instrument.viewGroups();
    if (! groups.available())
        return targets;

    const auto& text = control.getProperties()["9"];
    if (! text.isVoid() && text.toString().length() <= qsp::limits::maxTargetDigits)
    {
        juce::BigInteger bits;
        bits.parseString (text.toString(), 10);
        for (int i = 0; i < groups.count(); ++i)
            if (bits[i])
                targets.add (i);
    }
    if (targets.isEmpty())
        if (const int current = groups.currentIndex(); current >= 0)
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

    if (const auto* entry = instrumentReal (binding))
        return entry->mapping.shown (relaxedLoad (instrument.parameters().*(entry->field)));
    if (const auto* entry = instrumentInteger (binding))
        return entry->mapping.shown (relaxedLoad (instrument.parameters().*(entry->field)));
    if (MKnobBinding (binding) == MKnobBinding::bend)
        return instrument.getBendValue() * 0.5 + 0.5;
    if (const auto* entry = groupReal (binding))
    {
        const auto groups = instrument.viewGroups();
        if (const auto* group = groups.at (groupIndex))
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

    if (const auto* entry = instrumentReal (binding))
    {
        relaxedStore (instrument.parameters().*(entry->field), entry->mapping.written (x));
        if (entry->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* integer = instrumentInteger (binding))
    {
        relaxedStore (instrument.parameters().*(integer->field), (int32_t) integer->mapping.written (x));
        if (integer->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* groupEntry = groupReal (binding))
    {
        {
            const auto groups = instrument.viewGroups();
            if (! groups.available())
                return;
            for (const int index : groupIndices)
                if (auto* group = groups.at (index))
                    relaxedStore (group->params.*(groupEntry->field), groupEntry->mapping.written (x));
        }
        if (groupEntry->update == Update::group)
            for (const int index : groupIndices)
                instrument.requestGroupUpdate (index);
    }
    else if (MKnobBinding (binding) == MKnobBinding::bend)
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
        if (const auto knobBinding = MKnobBinding (*binding); knobBinding == MKnobBinding::glide || knobBinding == MKnobBinding::filterCutoff)
            knob->setSkewFactor (0.2, false);

        double value = 0.0;
        if (isControllerBinding (*binding))
        {
            const int controller = controllerOf (*binding);
            value = controller >= 0 ? processor->instrument.controllerValueOf (controller) / 127.0 : 0.0;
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

        if (const auto* entry = instrumentChoice (*binding))
        {
            combo->setSelectedItemIndex (relaxedLoad (instrument.parameters().*(entry->field)), juce::dontSendNotification);
        }
        else if (const auto* choice = groupChoice (*binding))
        {
            const int first = getFirstTargetGroup (*combo);
            const auto groups = instrument.viewGroups();
            if (const auto* group = groups.at (first))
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

        if (const auto* flag = instrumentFlag (*binding))
        {
            button->setToggleState (relaxedLoad (instrument.parameters().*(flag->field)) != 0, juce::dontSendNotification);
        }
        else if (const auto groupFlag = MButtonBinding (*binding);
                 groupFlag == MButtonBinding::groupReleaseTrigger || groupFlag == MButtonBinding::groupMuted
                 || groupFlag == MButtonBinding::groupActive)
        {
            const int first = getFirstTargetGroup (*button);
            const auto groups = instrument.viewGroups();
            const auto* group = groups.at (first);
            if (group == nullptr)
                continue;
            const auto& params = group->params;
            const int32_t value = groupFlag == MButtonBinding::groupReleaseTrigger ? relaxedLoad (params.releaseTrigger)
                                : groupFlag == MButtonBinding::groupMuted          ? relaxedLoad (params.muted)
                                                                                   : relaxedLoad (params.active);
            button->setToggleState (value != 0, juce::dontSendNotification);
        }
    }
}

void CQSPGUI::refreshInstrumentLabels()
{
    auto& instrument = processor->instrument;
    // A copy: a load may be replacing it on the loading thread.
    const std::string name = instrument.name();
    const auto text = loadFailureText.isNotEmpty() ? loadFailureText : CInstrumentText::fromBytes (name);
    for (auto* label : playerPanel->labels)
        if (bindingOf (*label) == storedNumber (MLabelBinding::instrumentName))
            label->setText (text, juce::dontSendNotification);
}

void CQSPGUI::refreshGroupLabels()
{
    auto groups = processor->instrument.viewGroups();
    if (! groups.available())
        return;

    for (auto* label : playerPanel->labels)
    {
        const auto binding = bindingOf (*label);
        if (binding == storedNumber (MLabelBinding::groupName))
        {
            if (groups.current() == nullptr)
                groups.select (0);
            if (const auto* current = groups.current())
                label->setText (CInstrumentText::fromBytes (current->name), juce::dontSendNotification);
        }
        else if (binding == storedNumber (MLabelBinding::activeGroups))
        {
            // A group's `active` flag follows its place in the active list.
            juce::String names;
            for (const auto& group : groups)
                if (relaxedLoad (group->params.active) != 0)
                    names << CInstrumentText::fromBytes (group->name) << " ";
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

    if (const auto* entry = instrumentChoice (*binding))
    {
        relaxedStore (instrument.parameters().*(entry->field), index);
        if (entry->update == Update::instrument)
            instrument.updateParameters();
    }
    else if (const auto* choice = groupChoice (*binding))
    {
        const auto targets = getTargetGroups (combo);
        const auto groups = instrument.viewGroups();
        for (const int target : targets)
            if (auto* group = groups.at (target))
                relaxedStore (group->params.*(choice->field), juce::jmin (index, choice->highest));
    }
}
