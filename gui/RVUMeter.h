// A VU meter that shows one square frame of a filmstrip stacked top to bottom:
// the first frame at the minimum, the last at 0 dB.
#pragma once

#include "gui/RLevelMeter.h"

class RVUMeter : public RLevelMeter
{
public:
    explicit RVUMeter (const juce::Image& picture);

    /** Nothing below 2; at most one frame per pixel row of the picture. */
    void setNumFrames (int n);
    int getNumFrames() const { return numFrames; }
    /** The frame that shows the current level. */
    int currentFrame() const;

    void paint (juce::Graphics& g) override;

private:
    int numFrames = 1;
};
