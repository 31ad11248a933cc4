// The pictures of the main demo's player panel, drawn in code: a walnut-and-amber
// panel with filmstrip knobs, a fader thumb, LED meter bars and two-state buttons.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace demo::pictures
{
/** frames square frames stacked top to bottom, the first at 0 and the last at full scale. */
juce::Image knobStrip (int side, int frames);
juce::Image faderThumb (int width, int height);
/** Lit from the bottom: green, amber near the top, red at the very top. */
juce::Image meterBar (int width, int height);

/** Two halves side by side: off (or normal) on the left, on (or pressed) on the right. */
juce::Image switchButton (const juce::String& text, int width, int height);
juce::Image noteButton (const juce::String& text, int width, int height);

enum class Icon
{
    previous,
    next,
    menu,
    info,
    stop
};
juce::Image iconButton (Icon icon, const juce::String& text, int width, int height);

/** The panel behind the controls: sections, captions, the fader's groove and the meters' slots. */
juce::Image background();
} // namespace demo::pictures
