/*
 * Sets a few default colours and replaces some of the V3 drawing. Most of the work is in
 * drawComboBox: it fills the box, outlines it by focus, draws the button part in the shade that
 * comboButtonColour computes and puts two arrows on top. The state comes from the box and the
 * arguments, so nothing is kept between calls.
 */
#include "gui/CLookAndFeel.h"

CLookAndFeel::CLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xfffffafa));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffd3d3d3));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff00ffff));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff87ceeb));
}

juce::Font CLookAndFeel::getPopupMenuFont()
{
    return juce::Font (15.0f);
}

void CLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (juce::Colour (0xffd3d3d3));
}

// The empty body replaces the inherited background, so a toolbar shows what lies behind it.
void CLookAndFeel::paintToolbarBackground (juce::Graphics&, int, int, juce::Toolbar&)
{
}

juce::Colour CLookAndFeel::comboButtonColour (juce::Colour base, bool focused, bool pressed, bool enabled)
{
    // Without focus the colour is a little duller than the base, even at rest.
    auto colour = base.withMultipliedSaturation (focused ? 1.3f : 0.9f);
    if (pressed)
        colour = colour.contrasting (0.2f);
    return enabled ? colour : colour.withMultipliedAlpha (0.5f);
}

void CLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                 int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (0, 0, width, height);
    }

    // The line width also insets the lozenge on both sides: a 20 wide button is drawn 19 wide at
    // rest and 17.6 wide while pressed.
    const float thickness = box.isEnabled() ? (isButtonDown ? 1.2f : 0.5f) : 0.3f;
    const auto buttonColour = box.findColour (juce::ComboBox::buttonColourId);

    // A fully transparent button colour hides the button part; the arrows stay.
    if (buttonColour.getAlpha() != 0)
        drawGlassLozenge (g, (float) buttonX + thickness, (float) buttonY + thickness,
                          (float) buttonW - thickness * 2.0f, (float) buttonH - thickness * 2.0f,
                          comboButtonColour (buttonColour, box.hasKeyboardFocus (true), isButtonDown, box.isEnabled()),
                          thickness, -1.0f, true, true, true, true);

    if (! box.isEnabled())
        return;

    const auto x = (float) buttonX, y = (float) buttonY, w = (float) buttonW, h = (float) buttonH;
    juce::Path arrows;
    // For a 20 x 20 button at the origin the upper arrow has its tip at (10, 5) and its base at y
    // 9; the lower one mirrors it, with its base at y 11 and its tip at (10, 15).
    arrows.addTriangle (x + w * 0.5f, y + h * 0.25f, x + w * 0.7f, y + h * 0.45f, x + w * 0.3f, y + h * 0.45f);
    arrows.addTriangle (x + w * 0.5f, y + h * 0.75f, x + w * 0.7f, y + h * 0.55f, x + w * 0.3f, y + h * 0.55f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrows);
}
