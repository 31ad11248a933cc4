// What a knob or fader shows a musician: the name of the setting it moves and its
// value with unit, in the words the host uses for the same parameter.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CQSP;

namespace CValueText
{
struct Reading
{
    juce::String name, value;
};

/** The control's setting in the engine's current value. `groupIndex` is the group a
    group binding reads (its first target). Bindings without a host parameter read as
    a controller, the pitch bend or a plain share of the control's travel.
    Message thread. */
Reading describe (CQSP& processor, const juce::Component& control, int groupIndex);
} // namespace CValueText
