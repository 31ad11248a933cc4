#include "gui/CValueText.h"

#include "engine/MRelaxed.h"
#include "gui/CBindings.h"
#include "gui/RFader.h"
#include "processor/CQSP.h"

#include <optional>

using namespace CBindings;

namespace
{
constexpr int controllerSteps = 127;
constexpr int shownDecimals = 2;

/** The host's text with a plain number cut to a readable precision: hosts get all
    seven decimals of a float, a musician needs two. */
juce::String readable (const juce::String& hostText)
{
    const auto trimmed = hostText.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("-+.0123456789") || trimmed.indexOfChar ('.') < 0)
        return hostText;
    return juce::String (trimmed.getDoubleValue(), shownDecimals);
}

/** The host parameter with this ID as the formats other than LV2 name it (LV2 IDs
    carry a leading "p" and "_" for the space). */
juce::RangedAudioParameter* findParameter (CQSP& processor, const juce::String& id)
{
    const auto lv2Id = "p" + id.replaceCharacter (' ', '_');
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto& own = ranged->getParameterID(); own == id || own == lv2Id)
                return ranged;
    return nullptr;
}

double controlProportion (const juce::Component& control)
{
    if (const auto* slider = dynamic_cast<const juce::Slider*> (&control))
        // The conversion only reads the slider; JUCE does not mark it const.
        return const_cast<juce::Slider*> (slider)->valueToProportionOfLength (slider->getValue());
    if (const auto* fader = dynamic_cast<const RFader*> (&control))
        return fader->getValue();
    return 0.0;
}

/** The engine's value of the field the binding writes, when it has one. */
std::optional<float> engineValue (CQSP& processor, int binding, int groupIndex)
{
    auto& instrument = processor.instrument;
    if (const auto* entry = instrumentReal (binding))
        return qsp::relaxedLoad (instrument.params.*(entry->field));
    if (const auto* entry = groupReal (binding); entry != nullptr && ! processor.isLoading)
    {
        const qsp::ScopedLock lock (instrument.modelMutex);
        if (const auto* group = instrument.groupAt (groupIndex))
            return qsp::relaxedLoad (group->params.*(entry->field));
    }
    return std::nullopt;
}
} // namespace

namespace CValueText
{
Reading describe (CQSP& processor, const juce::Component& control, int groupIndex)
{
    const auto binding = bindingOf (control);
    const double proportion = controlProportion (control);
    if (! binding.has_value())
        return { {}, juce::String (juce::roundToInt (proportion * 100.0)) + " %" };

    if (const int controller = controllerOf (*binding); controller >= 0)
        return { "Controller " + juce::String (controller), juce::String (juce::roundToInt (proportion * controllerSteps)) };
    if (MKnobBinding (*binding) == MKnobBinding::bend)
        return { "Pitch Bend", juce::String (proportion * 2.0 - 1.0, 2) };

    const bool groupBinding = groupReal (*binding) != nullptr;
    const auto id = groupBinding ? juce::String (groupIndex) + " " + juce::String (*binding) : juce::String (*binding);
    if (auto* parameter = findParameter (processor, id))
        if (const auto value = engineValue (processor, *binding, groupIndex))
        {
            auto text = readable (parameter->getText (parameter->convertTo0to1 (*value), 0));
            if (const auto unit = parameter->getLabel(); unit.isNotEmpty())
                text << " " << unit;
            return { parameter->getName (64), text };
        }
    return { {}, juce::String (juce::roundToInt (proportion * 100.0)) + " %" };
}
} // namespace CValueText
