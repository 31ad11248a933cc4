/*
 * Draws a ring of faint petals and, on each timer tick, puts a brighter one over the next
 * position. The timer runs only while the component is visible. The lit petal lives just for the
 * length of the callback: its destructor starts the fade, which continues on the animator's copy.
 */
#include "gui/CSpinner.h"

CSpinner::CSpinner()
{
    // A running single-precision sum in steps of 1/12, kept while it stays within a turn.
    for (float angle = 0.0f; angle <= 1.0f; angle += 0.0833f)
        angles.add (angle);
    setBufferedToImage (true);
}

void CSpinner::visibilityChanged()
{
    if (isVisible())
        startTimer (tickMs);
    else
        stopTimer();
}

void CSpinner::layOutPetal()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    petalWidth = w / 11.0f;
    petalHeight = h / 3.8f;
    petalX = w * 0.5f - petalWidth * 0.5f;
    petalY = h - petalHeight;
    petal.clear();
    petal.addRoundedRectangle (petalX, petalY, petalWidth, petalHeight, h / 40.0f, h / 40.0f,
                               true, true, true, true);
}

// Turns about a point near the centre: at height 38 the petal is 10 high, its top is at 28 and the
// pivot at about 18.9.
juce::AffineTransform CSpinner::rotation (int index) const
{
    return juce::AffineTransform::rotation (angles[index] * juce::MathConstants<float>::twoPi,
                                            petalWidth * 0.5f + petalX, petalY - petalHeight / 1.1f);
}

void CSpinner::paint (juce::Graphics& g)
{
    layOutPetal();
    g.setColour (juce::Colour (0x4c555555));
    for (int i = 0; i < 12; ++i)
        g.fillPath (petal, rotation (i));
}

void CSpinner::timerCallback()
{
    // Runs from 1 to 12 while paint() uses 0 to 11. Entry 12 is 0.9996 of a turn, so it falls on
    // petal 0.
    petalIndex = petalIndex < 12 ? petalIndex + 1 : 1;
    layOutPetal();
    ProgressPetal lit (petal, rotation (petalIndex));
    lit.setVisible (true);
    addAndMakeVisible (lit);
    // Parent, visibility and bounds must all be set before the scope ends, since the destructor
    // needs them for the fade.
    lit.setBounds (getLocalBounds());
}

CSpinner::ProgressPetal::ProgressPetal (const juce::Path& petalOutline, const juce::AffineTransform& petalTransform)
    : transform (petalTransform), outline (petalOutline)
{
}

CSpinner::ProgressPetal::~ProgressPetal()
{
    // The animator's proxy image is made for a display; without one there is nothing to fade.
    auto& desktop = juce::Desktop::getInstance();
    if (isVisible() && getParentComponent() != nullptr && desktop.getDisplays().getPrimaryDisplay() != nullptr)
        desktop.getAnimator().animateComponent (this, getBounds(), 0.0f, 500, true, 1.0, 1.0);
}

void CSpinner::ProgressPetal::paint (juce::Graphics& g)
{
    if (! g.getClipBounds().isEmpty() && ! outline.isEmpty())
    {
        g.setColour (juce::Colour (0xcc555555));
        g.fillPath (outline, transform);
    }
}
