// The 593 x 242 panel background of the built-in layout. Its controls sit at fixed
// places: the two name labels in the display, the output meters and the panic
// button beside it, six knobs in a row and the keyboard along the bottom.
#include "tools/artwork/Artwork.h"

#include "platform/QspVersion.h"

namespace artwork
{
namespace
{
using juce::Colour;
using juce::Point;
using juce::Rectangle;

// The centre is in panel pixels and anchors the well, the cap and the scale that drawKnobWell
// paints.
struct Knob
{
    Point<float> centre;
    const char* caption;
};

// Centres of the default layout's 40 x 40 knobs.
const Knob knobs[] = {
    { { 95.0f, 143.0f }, "ATTACK" },
    { { 168.0f, 144.0f }, "DECAY" },
    { { 242.0f, 143.0f }, "SUSTAIN" },
    { { 329.0f, 144.0f }, "RELEASE" },
    { { 413.0f, 144.0f }, "GAIN" },
    { { 497.0f, 144.0f }, "PAN" },
};

// Angles run clockwise from twelve o'clock, as onCircle measures them: from -144 to +144 degrees,
// a sweep of 288 that leaves 72 open at the bottom.
constexpr float rotaryStart = -0.8f * juce::MathConstants<float>::pi; // as the framework's rotary sliders
constexpr float rotaryEnd = 0.8f * juce::MathConstants<float>::pi;

// Paints the whole area in opaque colours first, then lays the grain and the vignette over it with
// low alpha, so the gradient stays visible through both.
void drawBrushedMetal (juce::Graphics& g, Rectangle<int> area)
{
    g.setGradientFill (juce::ColourGradient::vertical (palette::panelTop, (float) area.getY(),
                                                       palette::panelBottom, (float) area.getBottom()));
    g.fillRect (area);

    // The fixed seed makes the grain come out the same on each run.
    juce::Random random (20101);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const bool light = random.nextBool();
        // Each pixel row gets one white or black line with an alpha between 0.012 and 0.042.
        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (0.012f + random.nextFloat() * 0.03f));
        g.fillRect (area.getX(), y, area.getWidth(), 1);
    }

    // Darker corners give the plate some depth.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, area.getCentre().toFloat(),
                                   juce::Colours::black.withAlpha (0.35f), area.getTopLeft().toFloat(), true);
    // The gradient is radial and its radius is the distance from the centre to the top left
    // corner, about 320 pixels on the full panel, so the full 0.35 is reached only out in the
    // corners.
    g.setGradientFill (vignette);
    g.fillRect (area);
}

// A dark line with a faint light one directly below reads as a groove lit from above. A y ending
// in .5 puts each 1 pixel line on exactly one pixel row: 48.5 covers row 48, and the light line
// row 49.
void drawEngravedLine (juce::Graphics& g, float x1, float x2, float y)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (x1, y, x2, y, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawLine (x1, y + 1.0f, x2, y + 1.0f, 1.0f);
}

void drawScrew (juce::Graphics& g, Point<float> centre)
{
    const float r = 4.0f;
    // The shadow is 1 pixel wider than the head and sits 1 pixel lower, so it shows mainly below
    // the screw.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (centre.x - r - 0.5f, centre.y - r + 0.5f, 2 * r + 1.0f, 2 * r + 1.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xffb9b6ae), centre.x - r, centre.y - r,
                                             Colour (0xff4a4946), centre.x + r, centre.y + r, false));
    g.fillEllipse (centre.x - r, centre.y - r, 2 * r, 2 * r);
    juce::Path slot;
    // The slot is built around the origin, so the rotation turns it about its own middle before it
    // is moved to the screw. Moving it first would swing it away from the head.
    slot.addRectangle (-r + 1.2f, -0.6f, 2 * r - 2.4f, 1.2f);
    g.setColour (Colour (0xff26251f));
    g.fillPath (slot, juce::AffineTransform::rotation (0.6f).translated (centre));
}

// Stacks fills from the outside in, each leaving only a rim of the one before: a light edge 1
// pixel lower, a dark frame, then the face. The order matters, since each fill covers the middle
// of the last. corner should be above 1, because the face uses corner - 1.
void drawRecess (juce::Graphics& g, Rectangle<float> area, float corner, Colour top, Colour bottom)
{
    g.setColour (juce::Colours::white.withAlpha (0.08f)); // lit lower edge
    g.fillRoundedRectangle (area.translated (0.0f, 1.0f).expanded (0.5f), corner);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRoundedRectangle (area.expanded (0.5f), corner);
    g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
    // The radius shrinks by the same pixel as the inset, which keeps the rim even around the
    // corners.
    g.fillRoundedRectangle (area.reduced (1.0f), corner - 1.0f);
    // Shadow under the upper edge.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.45f), area.getY() + 1.0f,
                                                       juce::Colours::transparentBlack, area.getY() + 7.0f));
    // The gradient is transparent from 7 pixels below the top edge, so filling the whole face
    // darkens only its upper strip.
    g.fillRoundedRectangle (area.reduced (1.0f), corner - 1.0f);
}

void drawHeader (juce::Graphics& g)
{
    auto title = titleFont (25.0f).withExtraKerningFactor (0.16f);
    g.setFont (title);
    // The dark copy goes first, one pixel right and down, and becomes the shadow of the ivory text
    // drawn over it.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawText ("QUILLON", 27, 11, 200, 30, juce::Justification::centredLeft);
    g.setColour (palette::print);
    g.drawText ("QUILLON", 26, 10, 200, 30, juce::Justification::centredLeft);

    // Measured with the same kerned font that drew the title, so the subtitle starts 12 pixels
    // after it whichever typeface titleFont supplies.
    const float titleWidth = title.getStringWidthFloat ("QUILLON");
    g.setFont (captionFont (11.0f, true).withExtraKerningFactor (0.32f));
    g.setColour (palette::brass);
    g.drawText ("SAMPLER PLAYER", (int) (26.0f + titleWidth + 12.0f), 17, 200, 20, juce::Justification::centredLeft);

    g.setFont (captionFont (10.0f, true).withExtraKerningFactor (0.36f));
    g.setColour (palette::printDim);
    g.drawText ("BRANTWELL", 371, 13, 195, 14, juce::Justification::centredRight);
    g.setFont (captionFont (7.5f, false).withExtraKerningFactor (0.25f));
    g.setColour (palette::printDim.withAlpha (0.7f));
    g.drawText ("MULTI-SAMPLE INSTRUMENT", 371, 27, 195, 12, juce::Justification::centredRight);

    drawScrew (g, { 12.0f, 25.0f });
    drawScrew (g, { 581.0f, 25.0f });
    drawEngravedLine (g, 6.0f, 587.0f, 48.5f);
}

void drawEmblem (juce::Graphics& g)
{
    const Point<float> centre { 46.0f, 83.0f };
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (centre.x - 21.0f, centre.y - 20.0f, 42.0f, 42.0f, 2.0f);
    g.setColour (palette::brass);
    g.drawEllipse (centre.x - 21.0f, centre.y - 21.0f, 42.0f, 42.0f, 1.6f);
    g.setColour (palette::brassDark);
    g.drawEllipse (centre.x - 17.5f, centre.y - 17.5f, 35.0f, 35.0f, 0.8f);

    // A quill: a curved vane with a split line and a fine nib, laid diagonally.
    juce::Path vane;
    // The outline starts at the tip, runs down the right side to a foot 1.2 wide and returns up
    // the left. The control points differ between the sides, so the vane bulges slightly more to
    // the right.
    vane.startNewSubPath (0.0f, -17.0f);
    vane.cubicTo (7.5f, -10.0f, 6.5f, 4.0f, 0.6f, 12.0f);
    vane.lineTo (-0.6f, 12.0f);
    vane.cubicTo (-5.0f, 3.0f, -5.5f, -9.0f, 0.0f, -17.0f);
    vane.closeSubPath();
    // The vane, shaft and barbs are all drawn around the origin and share this placement, so they
    // stay aligned when the quill is turned (0.62 radians, about 36 degrees) or moved.
    const auto placement = juce::AffineTransform::rotation (0.62f).translated (centre.x, centre.y - 1.0f);
    g.setGradientFill (juce::ColourGradient (palette::print, centre.x - 10.0f, centre.y - 15.0f,
                                             palette::brass, centre.x + 8.0f, centre.y + 12.0f, false));
    g.fillPath (vane, placement);

    juce::Path shaft;
    shaft.startNewSubPath (0.0f, -14.0f);
    // The shaft ends at y = 17, 5 beyond the foot of the vane, and that free end forms the nib.
    shaft.quadraticTo (1.2f, 0.0f, 0.0f, 17.0f);
    g.setColour (palette::brassDark);
    g.strokePath (shaft, juce::PathStrokeType (0.9f), placement);
    // Gives six barbs, at t = -10, -6.5, -3, 0.5, 4 and 7.5, each rising to the right of the
    // shaft.
    for (float t = -10.0f; t < 8.0f; t += 3.5f)
    {
        juce::Path barb;
        barb.startNewSubPath (0.3f, t);
        barb.lineTo (3.8f, t - 2.6f);
        g.strokePath (barb, juce::PathStrokeType (0.5f), placement);
    }

    g.setFont (captionFont (8.0f, true).withExtraKerningFactor (0.3f));
    g.setColour (palette::print);
    g.drawText ("QSP", 74, 68, 60, 12, juce::Justification::centredLeft);
    g.setFont (captionFont (6.5f, false).withExtraKerningFactor (0.22f));
    g.setColour (palette::printDim);
    g.drawText ("SERIES II", 74, 80, 60, 10, juce::Justification::centredLeft);
    g.drawText (qsp::version::text, 74, 90, 60, 10, juce::Justification::centredLeft);
}

void drawDisplay (juce::Graphics& g)
{
    const Rectangle<float> screen { 141.0f, 57.0f, 327.0f, 52.0f };
    drawRecess (g, screen, 5.0f, palette::displayTop, palette::displayBottom);

    // Backlight: a soft teal glow from the left and a faint glass sheen on top.
    juce::ColourGradient glow (palette::displayGlow.withAlpha (0.16f), screen.getX(), screen.getCentreY(),
                               juce::Colours::transparentBlack, screen.getX() + 120.0f, screen.getCentreY(), true);
    // The glow is radial around the middle of the left edge with a radius of 120, so it has faded
    // out by x = 261.
    g.setGradientFill (glow);
    g.fillRoundedRectangle (screen.reduced (1.0f), 4.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.06f), screen.getY(),
                                                       juce::Colours::transparentWhite, screen.getCentreY()));
    // The sheen stops at y = 82.4, just before its gradient reaches zero at y = 83, so no hard
    // lower edge shows.
    g.fillRoundedRectangle (screen.reduced (2.0f).withHeight (screen.getHeight() * 0.45f), 3.0f);

    g.setColour (palette::displayGlow.withAlpha (0.18f));
    g.drawLine (150.0f, 81.5f, 458.0f, 81.5f, 0.7f);
    g.setColour (palette::displayGlow.withAlpha (0.55f));
    g.setFont (captionFont (6.0f, true).withExtraKerningFactor (0.2f));
    g.drawText ("PRG", 147, 63, 24, 10, juce::Justification::centredLeft);
}

void drawOutputModule (juce::Graphics& g)
{
    drawRecess (g, { 470.0f, 57.0f, 28.0f, 52.0f }, 4.0f, Colour (0xff17181a), Colour (0xff202125));
    g.setColour (juce::Colours::black);
    g.fillRect (477, 65, 12, 17);
    g.setColour (Colour (0xff0d0e0f));
    // Both slots are 2 x 14, the size of the picture drawMeterBar makes, so a change to one size
    // calls for the other.
    g.fillRect (479, 67, 2, 14);
    g.fillRect (485, 67, 2, 14);
    g.setFont (captionFont (5.5f, true).withExtraKerningFactor (0.2f));
    g.setColour (palette::printDim);
    g.drawText ("OUT", 470, 58, 28, 7, juce::Justification::centred);
}

void drawGrille (juce::Graphics& g)
{
    drawRecess (g, { 504.0f, 57.0f, 79.0f, 52.0f }, 5.0f, Colour (0xff151618), Colour (0xff1d1e21));
    // Nine rows from y = 63 to 103, with every second row shifted by half the spacing of 5. Row 63
    // starts at x = 510 and row 68 at 512.5, since (68 - 63) / 5 % 2 is 1. Both kinds hold 14
    // holes.
    for (float y = 63.0f; y < 106.0f; y += 5.0f)
        for (float x = 510.0f + ((int) (y - 63.0f) / 5 % 2) * 2.5f; x < 579.0f; x += 5.0f)
        {
            // The light dot goes first and sits 0.4 lower than the hole, so only a thin lit
            // crescent remains under it.
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.fillEllipse (x - 1.2f, y - 0.9f, 2.6f, 2.6f);
            g.setColour (Colour (0xff050506));
            g.fillEllipse (x - 1.3f, y - 1.3f, 2.6f, 2.6f);
        }
}

// Draws a bracket from left to right with a gap in the middle for the title. The gap is the
// measured text plus 6 pixels on each side, so the title must stay narrower than the span or the
// two lines would run past its ends. For 388 to 522 the title is centred on 455.
void drawSectionTitle (juce::Graphics& g, const char* title, float left, float right)
{
    const auto font = captionFont (7.0f, true).withExtraKerningFactor (0.34f);
    const float width = font.getStringWidthFloat (title) + 12.0f;
    const float centre = (left + right) * 0.5f, y = 114.5f;
    g.setColour (palette::brass.withAlpha (0.55f));
    g.drawLine (left, y, centre - width * 0.5f, y, 0.8f);
    g.drawLine (centre + width * 0.5f, y, right, y, 0.8f);
    // The feet end at y = 117.5, just above the highest knob ticks, which reach y = 118.
    g.drawLine (left, y, left, y + 3.0f, 0.8f);
    g.drawLine (right, y, right, y + 3.0f, 0.8f);
    g.setFont (font);
    g.setColour (palette::brass);
    g.drawText (title, Rectangle<float> (centre - width * 0.5f, y - 5.0f, width, 10.0f), juce::Justification::centred);
}

// Paints the fixed surroundings of one knob from back to front: a light edge 1 pixel lower, the 40
// pixel well, the 31 pixel cap, then the scale and the caption.
void drawKnobWell (juce::Graphics& g, const Knob& knob)
{
    const auto c = knob.centre;
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillEllipse (c.x - 20.0f, c.y - 19.0f, 40.0f, 40.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff0c0c0d), c.y - 20.0f, Colour (0xff2a2b2f), c.y + 20.0f));
    g.fillEllipse (c.x - 20.0f, c.y - 20.0f, 40.0f, 40.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff4b4d52), c.x - 8.0f, c.y - 12.0f,
                                             Colour (0xff1e1f22), c.x + 8.0f, c.y + 12.0f, false));
    g.fillEllipse (c.x - 15.5f, c.y - 15.5f, 31.0f, 31.0f);

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks, 28.8 degrees apart: i = 0 lies at -144 degrees, i = 5 at twelve o'clock
        // and i = 10 at +144. All start at radius 21.5, just outside the well's 20.
        const float angle = rotaryStart + (rotaryEnd - rotaryStart) * (float) i / 10.0f;
        // The two ends and the middle get longer, brighter ticks, so a centred setting can be read
        // at a glance.
        const bool end = i == 0 || i == 10 || i == 5;
        g.setColour (palette::print.withAlpha (end ? 0.8f : 0.45f));
        g.drawLine ({ onCircle (c, 21.5f, angle), onCircle (c, end ? 25.0f : 23.5f, angle) }, end ? 1.1f : 0.8f);
    }

    // The caption height is fixed instead of following the centre, so the captions line up
    // although the knob centres lie at 143 or 144. The lowest ticks end near y = 164, clear of the
    // text.
    g.setFont (captionFont (8.0f, true).withExtraKerningFactor (0.18f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawText (knob.caption, Rectangle<float> (c.x - 30.0f, 167.5f, 60.0f, 9.0f), juce::Justification::centred);
    g.setColour (palette::print);
    g.drawText (knob.caption, Rectangle<float> (c.x - 30.0f, 167.0f, 60.0f, 9.0f), juce::Justification::centred);
}

void drawKeyboardBed (juce::Graphics& g)
{
    drawRecess (g, { 5.0f, 176.5f, 583.0f, 64.5f }, 3.0f, Colour (0xff08080a), Colour (0xff111114));
    // The gradient spans the same 2.5 pixels as the strip, so the felt goes from light to dark
    // within its own height. It is drawn after the recess, which would otherwise cover it.
    g.setGradientFill (juce::ColourGradient::vertical (palette::felt.brighter (0.2f), 177.5f, palette::felt.darker (0.5f), 180.0f));
    g.fillRect (9.0f, 177.5f, 574.0f, 2.5f);
}
} // namespace

// Layers the panel from back to front. The metal fills the whole image and must come first, while
// the modules after it keep to their own areas.
juce::Image drawBackground()
{
    juce::Image image (juce::Image::ARGB, 593, 242, true);
    juce::Graphics g (image);

    drawBrushedMetal (g, image.getBounds());
    drawHeader (g);
    drawEmblem (g);
    drawDisplay (g);
    drawOutputModule (g);
    drawGrille (g);
    drawSectionTitle (g, "AMP ENVELOPE", 70.0f, 354.0f);
    drawSectionTitle (g, "OUTPUT", 388.0f, 522.0f);
    for (const auto& knob : knobs)
        drawKnobWell (g, knob);
    drawKeyboardBed (g);

    // The dark outline comes last, so that nothing painted near the edge covers it.
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRect (image.getBounds(), 1);
    return image;
}
} // namespace artwork
