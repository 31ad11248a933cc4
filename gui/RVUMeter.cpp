/*
 * Shows the level as one frame of a vertical filmstrip. The base class keeps the level and lets it
 * fall; currentFrame turns it into an index, and paint copies that slice of the picture.
 */
#include "gui/RVUMeter.h"

#include <cmath>

RVUMeter::RVUMeter (const juce::Image& newPicture) : RLevelMeter (newPicture)
{
    minimumDb = -20.0f;
    // A picture wider than it is tall still has one frame.
    if (picture.isValid())
        numFrames = juce::jmax (1, picture.getHeight() / picture.getWidth());
}

void RVUMeter::setNumFrames (int n)
{
    if (n < 2 || ! picture.isValid())
        return;
    // The cap keeps a frame at least one pixel high, since currentFrame divides by the frame
    // height.
    numFrames = juce::jmin (n, picture.getHeight());
    setSize (picture.getWidth() / scale(), picture.getHeight() / (numFrames * scale()));
    repaint();
}

int RVUMeter::currentFrame() const
{
    if (! picture.isValid())
        return 0;
    const int frameHeight = picture.getHeight() / numFrames;
    const float range = minimumDb - maximumDb;
    // Overload above the maximum pins the needle at the last frame.
    const float shown = juce::jmin (levelDb, maximumDb);
    // The ratio runs backwards: for -20 to 0 dB, -20 gives 1 and frame 0, and 0 dB gives 0 and the
    // last frame. With 11 frames, -10 gives 0.5 and frame 5.
    const float ratio = range != 0.0f ? juce::jmin (1.0f, std::abs (shown / range)) : 0.0f;
    if (! std::isfinite (ratio))
        return 0;
    const int frame = (int) ((float) (picture.getHeight() - frameHeight) * (1.0f - ratio) / (float) frameHeight);
    return juce::jlimit (0, numFrames - 1, frame);
}

void RVUMeter::paint (juce::Graphics& g)
{
    if (! picture.isValid())
        return;
    const int frameHeight = picture.getHeight() / numFrames;
    g.setOpacity (1.0f);
    g.drawImage (picture, 0, 0, picture.getWidth() / scale(), frameHeight / scale(),
                 0, currentFrame() * frameHeight, picture.getWidth(), frameHeight);
}
