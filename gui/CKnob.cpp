/*
 * Draws a slider as one frame of a filmstrip picture. setImage has to come first: it finds the
 * strip's direction and a count of square frames, which setNumFrames can then replace, and both
 * resize the component to one frame. Frame sizes are in component units, half the pixel count for
 * a double-resolution picture.
 */
#include "gui/CKnob.h"

#include "gui/CPictures.h"

CKnob::CKnob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
}

void CKnob::setImage (const juce::Image& newPicture)
{
    doubleResolution = CPictures::isDoubleResolution (newPicture);
    picture = newPicture;
    if (! picture.isValid())
        return;

    const int m = doubleResolution ? 2 : 1;
    const int width = picture.getWidth(), height = picture.getHeight();
    verticalStrip = width <= height;
    // A remainder is dropped. A double-resolution strip of 64 x 640 pixels gives 10 frames with a
    // side of 32.
    numFrames = verticalStrip ? height / width : width / height;
    const int side = (verticalStrip ? width : height) / m;
    frameWidth = frameHeight = side;
    setSize (side, side);
}

void CKnob::setNumFrames (int n)
{
    if (n < 1 || ! picture.isValid())
        return;

    const int m = doubleResolution ? 2 : 1;
    // Frames thinner than one pixel of the picture would show nothing.
    numFrames = juce::jmin (n, juce::jmax (1, (verticalStrip ? picture.getHeight() : picture.getWidth()) / m));
    if (verticalStrip)
    {
        frameWidth = picture.getWidth() / m;
        frameHeight = picture.getHeight() / (m * numFrames);
    }
    else
    {
        frameHeight = picture.getHeight() / m;
        frameWidth = picture.getWidth() / (m * numFrames);
    }
    setSize (frameWidth, frameHeight);
    repaint();
}

int CKnob::currentFrame()
{
    if (numFrames < 1)
        return 0;
    const double proportion = valueToProportionOfLength (getValue());
    // Relies on the constructor's range: with a maximum of 1 this is proportion x numFrames,
    // rounded, then lowered by one. With 10 frames, 0 and 0.1 both show frame 0, 0.5 shows 4 and 1
    // shows 9.
    int frame = juce::roundToInt (proportion / (getMaximum() / numFrames));
    if (frame > 0)
        --frame;
    return juce::jlimit (0, numFrames - 1, frame);
}

void CKnob::paint (juce::Graphics& g)
{
    if (! picture.isValid())
    {
        g.fillAll (juce::Colour (0xffd3d3d3));
        return;
    }

    const int m = doubleResolution ? 2 : 1;
    const int frame = currentFrame();
    const int sourceX = verticalStrip ? 0 : m * frameWidth * frame;
    const int sourceY = verticalStrip ? m * frameHeight * frame : 0;
    g.drawImage (picture, 0, 0, frameWidth, frameHeight, sourceX, sourceY, m * frameWidth, m * frameHeight);
}
