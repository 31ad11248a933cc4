// A knob drawn from a filmstrip picture: one frame per step of its value.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CKnob : public juce::Slider
{
public:
    CKnob();

    /** Takes the picture and works out square frames along its longer side. */
    void setImage (const juce::Image& picture);
    /** Sets the number of frames (at most one per pixel of the strip) and sizes the knob to one. */
    void setNumFrames (int n);

    int getNumFrames() const { return numFrames; }
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }
    /** The frame that shows the current value. */
    int currentFrame();

    void paint (juce::Graphics& g) override;

private:
    juce::Image picture;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool verticalStrip = true;
    bool doubleResolution = false;
};
