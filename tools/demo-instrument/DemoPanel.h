// The main demo's player panel: one table of controls from which both the layout
// document and the captions and slots of the background picture are made, so the
// two cannot drift apart.
#pragma once

#include "engine/MLayoutBindings.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

#include <utility>
#include <vector>

namespace demo::panel
{
inline constexpr int width = 820;
inline constexpr int height = 392;

/** Picture ids in the layout's images element. */
enum Picture
{
    bigKnob = 1,
    smallKnob = 2,
    faderThumb = 3,
    meterBar = 4,
    firstEffectButton = 10, // one per effect, in effects order
    sustainButton = 20,
    shortButton = 21,
    previousGroup = 30,
    nextGroup = 31,
    groupMenu = 32,
    infoButton = 33,
    stopButton = 34,
};

inline constexpr int knobFrames = 64;

struct Control
{
    juce::String tag;
    juce::Rectangle<int> bounds;
    std::vector<std::pair<juce::String, juce::String>> properties; // property ids and colour attributes
    juce::String caption; // drawn on the background: below knobs, above combo boxes
};

struct Section
{
    juce::String title;
    juce::Rectangle<int> bounds;
};

struct EffectSwitch
{
    juce::String name;
    MButtonBinding binding;                  // the button's toggle
    std::optional<MKnobBinding> knobBinding; // its amount knob, if it has one
    juce::String knobCaption;
};

/** Drive, amp (the convolution stage), delay, chorus, reverb. */
const std::vector<EffectSwitch>& effects();

const std::vector<Section>& sections();
const std::vector<Control>& controls();

/** The fader's groove and the meters' slots, drawn on the background. */
juce::Rectangle<int> faderGroove();
std::vector<juce::Rectangle<int>> meterSlots();
} // namespace demo::panel
