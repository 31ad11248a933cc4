// The built-in pictures of the player, drawn in code.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// The player's palette: graphite panel, ivory print, brass accents, teal display.
namespace palette
{
const juce::Colour panelTop { 0xff34363b };
const juce::Colour panelBottom { 0xff1c1d20 };
const juce::Colour print { 0xffe4ddcc };
const juce::Colour printDim { 0xff9c978b };
const juce::Colour brass { 0xffd6ae62 };
const juce::Colour brassDark { 0xff8a6a30 };
const juce::Colour displayTop { 0xff0b1a1f };
const juce::Colour displayBottom { 0xff13262c };
const juce::Colour displayGlow { 0xff3fd0c9 };
const juce::Colour signalRed { 0xffe0452f };
const juce::Colour felt { 0xff7a1c1c };
} // namespace palette

/** Typefaces of the print: a geometric face for the title, a grotesque for captions. */
juce::Font titleFont (float height);
juce::Font captionFont (float height, bool bold);

juce::Image drawBackground();   // 593 x 242
juce::Image drawButton();       // 34 x 17: normal half, pressed half
juce::Image drawFaderThumb();   // 31 x 34
juce::Image drawMeterBar();     // 2 x 14
juce::Image drawVuStrip();      // 100 x 6000: 60 frames of 100 x 100

/** A point at `radius` from the centre, `angle` radians clockwise from twelve o'clock. */
inline juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace artwork
