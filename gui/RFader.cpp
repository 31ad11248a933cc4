/*
 * Turns mouse gestures on a picture thumb into a value from 0 to 1 and draws the thumb where that
 * value puts it. Changes of the value go through moveTo, which clamps, repaints and, if asked,
 * tells the delegate. thumbPosition and valueAt map in opposite directions over travel(), both
 * flipped for a vertical fader because y grows downwards. A press on the thumb starts a drag; a
 * press beside it waits for the release, which moves the thumb there.
 */
#include "gui/RFader.h"

#include "gui/CPictures.h"

#include <cmath>

void RFader::setImage (const juce::Image& picture)
{
    doubleResolution = CPictures::isDoubleResolution (picture);
    thumb = picture;
    repaint();
}

void RFader::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    repaint();
}

void RFader::setValue (float newValue, bool final, bool notify)
{
    moveTo (newValue, final, notify);
}

void RFader::moveTo (float newValue, bool final, bool notify)
{
    // NaN would slip through the clamp below, so it is refused first. An equal value ends here
    // too, without a repaint or a callback.
    if (! std::isfinite (newValue) || newValue == value)
        return;
    value = juce::jlimit (0.0f, 1.0f, newValue);
    repaint();
    if (notify && faderDelegate != nullptr)
        faderDelegate->faderValueChanged (this, final);
}

// A double-resolution picture has two pixels per component unit: 40 pixels cover 20 units.
int RFader::thumbWidth() const { return thumb.isValid() ? thumb.getWidth() / (doubleResolution ? 2 : 1) : 0; }
int RFader::thumbHeight() const { return thumb.isValid() ? thumb.getHeight() / (doubleResolution ? 2 : 1) : 0; }
int RFader::travel() const { return vertical ? getHeight() - thumbHeight() : getWidth() - thumbWidth(); }

int RFader::thumbPosition() const
{
    // With a height of 120 and a thumb of 20, travel is 100, so a vertical value of 0.75 gives
    // offset 25.
    return (int) ((vertical ? 1.0f - value : value) * (float) travel());
}

float RFader::valueAt (float position) const
{
    // Divides by travel(), so callers check that it is above 0. Results outside 0 to 1 are left
    // for moveTo to clamp.
    const float proportion = position / (float) travel();
    return vertical ? 1.0f - proportion : proportion;
}

void RFader::mouseDown (const juce::MouseEvent& e)
{
    const int position = juce::roundToInt (vertical ? e.position.y : e.position.x);
    const int start = thumbPosition();
    if (position >= start && position <= start + (vertical ? thumbHeight() : thumbWidth()))
    {
        // Keeping the thumb's offset, not the pointer's, stops the thumb from jumping to the
        // pointer when the drag begins.
        dragStart = start;
        dragging = true;
    }
}

void RFader::mouseDrag (const juce::MouseEvent& e)
{
    // A fader no longer than its thumb has nowhere to go.
    if (! dragging || travel() <= 0)
        return;
    const int distance = vertical ? e.getDistanceFromDragStartY() : e.getDistanceFromDragStartX();
    moveTo (valueAt ((float) (dragStart + distance)), false, true);
}

void RFader::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging && travel() > 0)
        moveTo (valueAt (vertical ? e.position.y : e.position.x), true, true);
    dragging = false;
}

void RFader::mouseDoubleClick (const juce::MouseEvent&)
{
    moveTo (resetValue, true, true);
}

void RFader::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    float change = wheel.deltaY;
    if (! vertical && std::abs (wheel.deltaX) > 0.001f)
        change = wheel.deltaX;
    moveTo (value + change, true, true);
}

void RFader::paint (juce::Graphics& g)
{
    if (! thumb.isValid() || ! isEnabled())
        return;
    const int position = thumbPosition();
    const auto area = vertical ? juce::Rectangle<int> (0, position, thumbWidth(), thumbHeight())
                               : juce::Rectangle<int> (position, 0, thumbWidth(), thumbHeight());
    g.drawImage (thumb, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}
