// The binding tables: for each knob, combo and toggle binding the setting it stands
// for, how a value in 0 to 1 maps to it and back, what is recomputed after a write,
// and the knob's reset value.
#pragma once

#include "engine/MLayoutBindings.h"
#include "engine/MParameterBlocks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <optional>

namespace CBindings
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

template <typename Block, typename Field>
struct KnobField
{
    MKnobBinding binding;
    Field Block::*field;
    Mapping mapping;
    Update update;
    double reset; // -1: no reset
};

struct ChoiceField
{
    MComboBinding binding;
    int32_t MInstrumentParams::*field;
    Update update;
};

struct GroupChoice
{
    MComboBinding binding;
    int32_t MGroupParams::*field;
    int highest;
};

struct FlagField
{
    MButtonBinding binding;
    int32_t MInstrumentParams::*field;
};

// Lookups by a layout's binding code; null when the table does not list it.
const KnobField<MInstrumentParams, float>* instrumentReal (int binding);
const KnobField<MInstrumentParams, int32_t>* instrumentInteger (int binding);
const KnobField<MGroupParams, float>* groupReal (int binding);
const ChoiceField* instrumentChoice (int binding);
const GroupChoice* groupChoice (int binding);
const FlagField* instrumentFlag (int binding);

inline bool isControllerBinding (int binding)
{
    return binding >= storedNumber (MKnobBinding::firstController) && binding <= storedNumber (MKnobBinding::lastController);
}

/** The MIDI controller of a binding, or -1 for 328 to 399, which name none. */
inline int controllerOf (int binding)
{
    const int controller = binding - storedNumber (MKnobBinding::firstController);
    return isControllerBinding (binding) && controller <= 127 ? controller : -1;
}

/** Whether knobs and faders have anything to show or write for the binding. */
bool isKnobBinding (int binding);

/** The control's binding as an integer, or nothing when it is absent or text. */
std::optional<int> bindingOf (const juce::Component& control);
} // namespace CBindings
