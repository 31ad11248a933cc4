/*
 * Holds a level in dB that setLevelDb raises and fallStep lowers, and paints it as a share of a
 * picture. The constructor registers the meter with the shared driver, whose timer calls fallStep,
 * and the destructor takes it out again so that no dead pointer is ticked. Painting either fades
 * the whole picture or copies a lit strip of it, growing from the left or from the bottom.
 */
#include "gui/RLevelMeter.h"

#include "gui/CPictures.h"
#include "gui/RLevelMeterDriver.h"

#include <cmath>

RLevelMeter::RLevelMeter (const juce::Image& newPicture)
{
    if (newPicture.isValid())
        setImage (newPicture);
    RLevelMeterDriver::getInstance()->addMeter (this);
}

RLevelMeter::~RLevelMeter()
{
    // At shutdown the driver may already be gone; getInstance would build a new one just to remove
    // nothing from it.
    if (auto* driver = RLevelMeterDriver::getInstanceWithoutCreating())
        driver->removeMeter (this);
}

void RLevelMeter::setImage (const juce::Image& newPicture)
{
    doubleResolution = CPictures::isDoubleResolution (newPicture);
    picture = newPicture;
    if (picture.isValid())
    {
        setSize (picture.getWidth() / scale(), picture.getHeight() / scale());
        horizontal = picture.getHeight() < picture.getWidth();
    }
    repaint();
}

void RLevelMeter::setFading (bool shouldFade)
{
    fading = shouldFade;
    repaint();
}

void RLevelMeter::setMinimumDb (float decibels)
{
    minimumDb = decibels;
    repaint();
}

void RLevelMeter::setMaximumDb (float decibels)
{
    if (maximumDb > minimumDb)
    {
        maximumDb = decibels;
        repaint();
    }
}

void RLevelMeter::setLevelDb (float decibels)
{
    if (decibels > levelDb)
    {
        levelDb = decibels;
        repaint();
    }
}

void RLevelMeter::fallStep()
{
    // A level exactly at the minimum still takes one step, so with -30 the meter comes to rest at
    // -31.
    if (levelDb >= minimumDb)
    {
        levelDb -= 1.0f;
        repaint();
    }
}

void RLevelMeter::paint (juce::Graphics& g)
{
    if (! picture.isValid())
        return;

    g.setOpacity (1.0f);
    const int m = scale();

    if (fading)
    {
        // With a minimum of -30, a level of -15 gives half opacity and 0 dB gives full opacity.
        const float shown = minimumDb != 0.0f ? std::abs (levelDb / minimumDb) : 1.0f;
        g.setOpacity (1.0f - juce::jmin (1.0f, shown));
        g.drawImageAt (picture, 0, 0);
        return;
    }

    // A range of no width lights all or nothing.
    const float range = minimumDb - maximumDb;
    // With -30 to 0, a level of -10 lights 20/30 of the picture; levels below the minimum light
    // nothing.
    const float lit = range != 0.0f ? juce::jmin (1.0f, std::abs (juce::jmax (0.0f, levelDb - minimumDb) / range))
                                    : (levelDb >= maximumDb ? 1.0f : 0.0f);
    if (! std::isfinite (lit))
        return;

    const int width = picture.getWidth(), height = picture.getHeight();
    if (horizontal)
    {
        const int shown = (int) ((float) width * lit / (float) m);
        g.drawImage (picture, 0, 0, shown, height / m, 0, 0, m * shown, height);
    }
    else
    {
        // The same offset from the top is used for target and source (times m), so the strip
        // uncovers the picture in place instead of sliding it.
        const int shown = (int) ((float) height * lit / (float) m);
        const int total = height / m;
        g.drawImage (picture, 0, total - shown, width / m, shown, 0, (total - shown) * m, width, m * shown);
    }
}
