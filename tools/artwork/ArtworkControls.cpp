// The pictures of the built-in controls: panic button, fader thumb, meter bar and
// the VU meter's filmstrip.
#include "tools/artwork/Artwork.h"

namespace artwork
{
namespace
{
using juce::Colour;
using juce::Rectangle;

// Draws back to front: dark rim, cap, highlight ring, then the stop square. All positions derive
// from the area's centre, so both states line up.
void drawButtonFace (juce::Graphics& g, Rectangle<float> area, bool pressed)
{
    const auto c = area.getCentre();
    // The half pixel keeps the antialiased edge inside the area: a 17-pixel cell gives a radius of
    // 8.
    const float r = area.getWidth() * 0.5f - 0.5f;

    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);

    // Pressing shrinks the cap from 6.6 to 6.1 in a 17-pixel cell, which widens the dark rim.
    const float cap = r - (pressed ? 1.9f : 1.4f);
    // At rest the lighter shade is at the top; pressed, the upper shade is the darker of the two,
    // so the cap looks sunken.
    const auto light = pressed ? Colour (0xff2c2d30) : Colour (0xff6a6c72);
    const auto dark = pressed ? Colour (0xff3c3e43) : Colour (0xff202124);
    g.setGradientFill (juce::ColourGradient (light, c.x, c.y - cap, dark, c.x, c.y + cap, false));
    g.fillEllipse (c.x - cap, c.y - cap, 2 * cap, 2 * cap);
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.05f : 0.18f));
    g.drawEllipse (c.x - cap + 0.4f, c.y - cap + 0.4f, 2 * cap - 0.8f, 2 * cap - 0.8f, 0.6f);

    // The stop square: dim at rest, lit red while pressed.
    const float s = 2.6f;
    // Moves down slightly with the pressed cap.
    const auto square = Rectangle<float> (c.x - s, c.y - s + (pressed ? 0.4f : 0.0f), 2 * s, 2 * s);
    if (pressed)
    {
        // The glow is larger than the square and must be painted first, or it would tint it.
        g.setColour (palette::signalRed.withAlpha (0.35f));
        g.fillRoundedRectangle (square.expanded (1.6f), 1.8f);
    }
    g.setColour (pressed ? palette::signalRed.brighter (0.3f) : Colour (0xff9a3a2c));
    g.fillRoundedRectangle (square, 0.7f);
}

// Paints one 100 x 100 meter picture at the current origin, with needle from 0 (the -20 dB mark)
// to 1 (the 0 dB mark). The order matters: scale, needle, pivot cover and glass each overlap what
// came before.
void drawVuFrame (juce::Graphics& g, float needle)
{
    const Rectangle<float> frame { 0.0f, 0.0f, 100.0f, 100.0f };

    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff3a3b40), 0.0f, Colour (0xff141517), 100.0f));
    g.fillRoundedRectangle (frame, 7.0f);
    const auto face = frame.reduced (6.0f);
    g.setColour (juce::Colours::black);
    // One pixel larger than the face, so a thin black edge remains around it.
    g.fillRoundedRectangle (face.expanded (1.0f), 4.0f);
    // A radial gradient: brightest 30 pixels below the top of the face, reaching the darker colour
    // at the distance of the bottom left corner.
    juce::ColourGradient lamp (Colour (0xfff8ecc8), face.getCentreX(), face.getY() + 30.0f,
                               Colour (0xffd9c48e), face.getX(), face.getBottom(), true);
    g.setGradientFill (lamp);
    g.fillRoundedRectangle (face, 3.5f);

    const juce::Point<float> pivot { 50.0f, 88.0f };
    const float sweep = 0.76f; // radians either side of vertical
    // Linear in dB: -20 gives -0.76, -10 gives 0 (straight up) and 0 gives +0.76. The arcs, marks
    // and needle all use it, so they stay in step.
    auto angleOf = [sweep] (float db) { return -sweep + 2.0f * sweep * (db + 20.0f) / 20.0f; };

    // Scale: the arc, the red zone from -3 dB and the marks.
    juce::Path arc;
    // These angles run clockwise from twelve o'clock, as in onCircle. The final true starts a new
    // subpath, so no line is drawn to the arc from elsewhere.
    arc.addCentredArc (pivot.x, pivot.y, 48.0f, 48.0f, 0.0f, angleOf (-20.0f), angleOf (-3.0f), true);
    g.setColour (Colour (0xff2b2418));
    g.strokePath (arc, juce::PathStrokeType (0.9f));
    juce::Path red;
    red.addCentredArc (pivot.x, pivot.y, 49.0f, 49.0f, 0.0f, angleOf (-3.0f), angleOf (0.0f), true);
    g.setColour (Colour (0xffc8321f));
    g.strokePath (red, juce::PathStrokeType (2.6f));

    const float marks[] = { -20, -15, -10, -7, -5, -3, -2, -1, 0 };
    g.setFont (captionFont (7.0f, true));
    for (const float db : marks)
    {
        const float angle = angleOf (db);
        // Unlabelled values get a shorter mark and no number. Comparing floats exactly works
        // because small whole numbers are represented exactly.
        const bool labelled = db != -15.0f && db != -2.0f && db != -1.0f;
        // The comparison is strict: the -3 mark stays dark although the red zone begins there.
        g.setColour (db > -3.0f ? Colour (0xffc8321f) : Colour (0xff2b2418));
        g.drawLine ({ onCircle (pivot, 48.0f, angle), onCircle (pivot, labelled ? 54.0f : 52.0f, angle) }, 1.0f);
        if (labelled)
        {
            const auto at = onCircle (pivot, 59.5f, angle);
            // The sign is dropped, so -20 is printed as 20.
            g.drawText (juce::String ((int) std::abs (db)), Rectangle<float> (at.x - 8.0f, at.y - 4.0f, 16.0f, 8.0f),
                        juce::Justification::centred);
        }
    }
    g.setColour (Colour (0xff2b2418));
    g.setFont (captionFont (11.0f, true).withExtraKerningFactor (0.1f));
    g.drawText ("VU", Rectangle<float> (35.0f, 57.0f, 30.0f, 12.0f), juce::Justification::centred);
    g.setFont (captionFont (5.5f, false).withExtraKerningFactor (0.25f));
    g.drawText ("BRANTWELL", Rectangle<float> (25.0f, 69.0f, 50.0f, 7.0f), juce::Justification::centred);

    // Needle with its shadow, then the pivot cover.
    const float angle = angleOf (-20.0f + 20.0f * needle);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    // The same needle shifted by 1.5 pixels right and down, drawn first so that it lies
    // underneath.
    g.drawLine ({ onCircle (pivot.translated (1.5f, 1.5f), 4.0f, angle), onCircle (pivot.translated (1.5f, 1.5f), 56.0f, angle) }, 1.2f);
    g.setColour (Colour (0xff111111));
    g.drawLine ({ onCircle (pivot, 4.0f, angle), onCircle (pivot, 56.0f, angle) }, 1.1f);

    // The clip to the face applies only to the pivot cover; restoring the state lifts it before
    // the glass is drawn.
    g.saveState();
    g.reduceClipRegion (face.toNearestInt());
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff2a2b2f), pivot.y - 12.0f, Colour (0xff0d0d0e), pivot.y + 8.0f));
    // Covers the face from y = 82 down to its bottom edge at 94, hiding the pivot at 88 and the
    // needle's lower end.
    g.fillRect (face.withTop (pivot.y - 6.0f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawLine (face.getX(), pivot.y - 6.0f, face.getRight(), pivot.y - 6.0f, 0.8f);
    g.restoreState();

    // Glass: a soft highlight across the top of the face.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.28f), face.getY(),
                                                       juce::Colours::transparentWhite, face.getY() + 30.0f));
    // Painted last so the shine lies over scale and needle; it fades out 30 pixels below the top
    // of the face.
    g.fillRoundedRectangle (face.withHeight (30.0f), 3.5f);
}
} // namespace

juce::Font titleFont (float height)
{
    return juce::Font ("URW Gothic", "Demi", height);
}

juce::Font captionFont (float height, bool bold)
{
    return juce::Font ("Nimbus Sans", bold ? "Bold" : "Regular", height);
}

juce::Image drawButton()
{
    juce::Image image (juce::Image::ARGB, 34, 17, true);
    juce::Graphics g (image);
    // The two states sit side by side, each in a 17-pixel cell; the image starts transparent, so
    // the corners around the round caps stay clear.
    drawButtonFace (g, { 0.0f, 0.0f, 17.0f, 17.0f }, false);
    drawButtonFace (g, { 17.0f, 0.0f, 17.0f, 17.0f }, true);
    return image;
}

juce::Image drawFaderThumb()
{
    juce::Image image (juce::Image::ARGB, 31, 34, true);
    juce::Graphics g (image);
    const Rectangle<float> body { 1.5f, 1.0f, 28.0f, 32.0f };

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // A slightly larger dark shape, one pixel lower, shows around the body as its shadow.
    g.fillRoundedRectangle (body.translated (0.0f, 1.0f).expanded (1.0f, 0.5f), 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff5c5e64), body.getY(), Colour (0xff1f2023), body.getBottom()));
    g.fillRoundedRectangle (body, 2.5f);

    // Grip ridges above and below the centre line.
    for (float y = body.getY() + 4.0f; y < body.getBottom() - 3.0f; y += 3.0f)
    {
        // Leaves room for the centre line: 14 and 17 are skipped, so three ridges remain above and
        // four below.
        if (std::abs (y - 16.5f) < 3.0f)
            continue;
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // A dark row with a light row directly beneath reads as a groove lit from above.
        g.fillRect (body.getX() + 3.0f, y, body.getWidth() - 6.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRect (body.getX() + 3.0f, y + 1.0f, body.getWidth() - 6.0f, 1.0f);
    }
    g.setColour (palette::print);
    g.fillRect (body.getX() + 1.5f, 16.0f, body.getWidth() - 3.0f, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.drawRoundedRectangle (body.reduced (0.5f), 2.5f, 0.6f);
    return image;
}

juce::Image drawMeterBar()
{
    juce::Image image (juce::Image::ARGB, 2, 14, true);
    // Green at the bottom through amber to red at the top, left column a shade brighter.
    const Colour stops[] = { Colour (0xffff3b2a), Colour (0xffffb020), Colour (0xffd8e83a), Colour (0xff3ee07a) };
    for (int y = 0; y < 14; ++y)
    {
        // Spreads the 14 rows over the three spans between the four stops: row 0 gives 0 and row
        // 13 gives 3.
        const float t = (float) y / 13.0f * 3.0f;
        // The last row would pick index 3 and read past the table at i + 1; capped at 2, it blends
        // fully into the final stop.
        const int i = juce::jmin (2, (int) t);
        const auto colour = stops[i].interpolatedWith (stops[i + 1], t - (float) i);
        image.setPixelAt (0, y, colour.brighter (0.15f));
        image.setPixelAt (1, y, colour.darker (0.1f));
    }
    return image;
}

// Stacks the frames from top to bottom, with the needle rising evenly from one to the next.
juce::Image drawVuStrip()
{
    constexpr int frames = 60;
    juce::Image image (juce::Image::ARGB, 100, 100 * frames, true);
    juce::Graphics g (image);
    for (int frame = 0; frame < frames; ++frame)
    {
        // setOrigin is relative to the current origin, so without saving and restoring the offsets
        // would add up: frame 2 would land at 300, not 200.
        g.saveState();
        g.setOrigin (0, frame * 100);
        // Keeps each picture inside its own cell, so nothing spills into a neighbouring frame.
        g.reduceClipRegion (0, 0, 100, 100);
        // Dividing by 59 lets the last frame reach exactly 1, the 0 dB mark.
        drawVuFrame (g, (float) frame / (float) (frames - 1));
        g.restoreState();
    }
    return image;
}
} // namespace artwork
