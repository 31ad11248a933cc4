/*
 * Draws the panel's pictures with juce::Graphics, each into a new image that starts transparent
 * and is returned to the caller. A knob strip repeats one drawing routine down the image, the
 * button functions hand a lambda to twoHalves, which runs it for both states, and the background
 * is painted from the bottom layer up using the tables in demo::panel. Helpers draw at the
 * coordinates they are given without clipping, so a shape larger than its area would spill into
 * the neighbouring frame or half. Colour, gradient and font stay set on the Graphics until
 * replaced, so the order of the calls matters.
 */
#include "DemoPictures.h"

#include "DemoPanel.h"

#include <cmath>
#include <numbers>

namespace demo::pictures
{
namespace
{
// The shared palette, alpha byte first. These are opaque; places that need translucency derive it
// with withAlpha.
const juce::Colour amber (0xfff0a030);
const juce::Colour warmWhite (0xfff3e2c7);
const juce::Colour caption (0xffcdbba4);
const juce::Colour outline (0xff5c4b3d);
const juce::Colour slot (0xff0d0b0a);

// Radians clockwise from twelve o'clock, as JUCE measures arcs: -135 to +135 degrees, which leaves
// a quarter-circle gap at the bottom.
constexpr float arcStart = -0.75f * std::numbers::pi_v<float>;
constexpr float arcEnd = 0.75f * std::numbers::pi_v<float>;

juce::Font font (float height, bool bold = true)
{
    juce::Font f (height, bold ? juce::Font::bold : juce::Font::plain);
    // The extra spacing is a proportion of the font height, so a 10-pixel caption gets 0.8 pixels
    // between letters.
    f.setExtraKerningFactor (0.08f);
    return f;
}

// Sine gives x and cosine is subtracted from y, so the angle matches addCentredArc: 0 is straight
// above the centre and a quarter turn is to its right.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Expects value from 0 to 1 and does not clamp it; outside that range the arc and pointer would
// run past the ends of the track.
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float value)
{
    const auto centre = area.getCentre();
    const float radius = area.getWidth() * 0.5f - 1.0f;
    // All parts scale with the radius. A 56-pixel frame has radius 27, a ring centred at about
    // 23.2 and 3.5 wide, and a disc of radius 17.8, so a gap stays between disc and ring.
    const float ring = radius * 0.86f, ringWidth = radius * 0.13f;
    const juce::PathStrokeType stroke (ringWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, arcStart, arcEnd, true);
    g.setColour (juce::Colour (0xff15110e));
    g.strokePath (track, stroke);

    const float angle = arcStart + value * (arcEnd - arcStart);
    // At zero the lit arc would have no length, so just the dark track is stroked.
    if (value > 0.0f)
    {
        juce::Path lit;
        lit.addCentredArc (centre.x, centre.y, ring, ring, 0.0f, arcStart, angle, true);
        g.setColour (amber);
        g.strokePath (lit, stroke);
    }

    const float body = radius * 0.66f;
    const auto disc = juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (centre);
    // The shadow goes down before the disc, slightly larger and lower, so that its rim alone
    // shows.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (disc.translated (0.0f, radius * 0.06f).expanded (radius * 0.04f));
    // A radial gradient centred up and to the left of the middle, which makes the light seem to
    // come from there.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7a6f66), centre.x - body * 0.45f, centre.y - body * 0.6f,
                                             juce::Colour (0xff1e1a17), centre.x + body * 0.6f, centre.y + body * 0.9f, true));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (0xff0b0908));
    g.drawEllipse (disc, 1.0f);

    // The pointer uses the same angle as the end of the lit arc, so the two agree in each frame;
    // value 0.5 points straight up.
    g.setColour (warmWhite);
    g.drawLine (juce::Line<float> (onCircle (centre, body * 0.3f, angle), onCircle (centre, body * 0.88f, angle)), radius * 0.1f);
}

/** A rounded plate for buttons, dark when off and lit when on. */
void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, bool lit, bool filled)
{
    // The one-pixel inset keeps the outline inside this half of the image.
    const auto plate = area.reduced (1.0f);
    // Corners are 5 pixels unless the plate is low: a 22-pixel plate gets 5, a 10-pixel one gets
    // 3.
    const float corner = std::min (5.0f, plate.getHeight() * 0.3f);
    // filled matters just when lit: the whole plate then turns amber. Otherwise a lit plate stays
    // dark, a little lighter, and its amber outline carries the state.
    if (filled && lit)
        g.setGradientFill (juce::ColourGradient::vertical (amber.brighter (0.2f), plate.getY(), amber.darker (0.3f), plate.getBottom()));
    else
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (lit ? 0xff3a2f26 : 0xff2c2520), plate.getY(),
                                                           juce::Colour (lit ? 0xff201a15 : 0xff181411), plate.getBottom()));
    g.fillRoundedRectangle (plate, corner);
    g.setColour (lit ? amber.withAlpha (0.8f) : outline);
    g.drawRoundedRectangle (plate, corner, 1.0f);
}

// Calls draw twice on one Graphics, first for off and then for on. With width 78 the second area
// starts at x 78, so draw must position everything from its area, and must set its own colours
// because those of the first call are still active.
template <typename Draw>
juce::Image twoHalves (int width, int height, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, 2 * width, height, true);
    juce::Graphics g (image);
    for (int half = 0; half < 2; ++half)
        draw (g, juce::Rectangle<float> ((float) (half * width), 0.0f, (float) width, (float) height), half == 1);
    return image;
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto head = juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a8078), head.getX(), head.getY(), juce::Colour (0xff2a2521),
                                             head.getRight(), head.getBottom(), false));
    g.fillEllipse (head);
    g.setColour (juce::Colour (0xff15110e));
    g.drawLine (centre.x - 3.0f, centre.y + 2.0f, centre.x + 3.0f, centre.y - 2.0f, 1.2f);
}

/** Faint horizontal grain; the same every build. */
void drawGrain (juce::Graphics& g)
{
    // The fixed start value makes the sequence repeat exactly; unsigned overflow wraps by
    // definition.
    std::uint32_t hash = 0x9e3779b9u;
    for (int y = 0; y < panel::height; ++y)
    {
        hash = hash * 1664525u + 1013904223u;
        // Uses the top byte because the low bits of such a generator repeat quickly. The row's
        // opacity lands between 0.012 and 0.03.
        g.setColour (juce::Colours::white.withAlpha (0.012f + 0.018f * (float) (hash >> 24) / 255.0f));
        g.fillRect (0, y, panel::width, 1);
    }
}

void drawCaption (juce::Graphics& g, const panel::Control& control)
{
    const auto b = control.bounds;
    g.setColour (caption);
    g.setFont (font (10.0f));
    // Combo captions end 2 pixels above the box. Others start 1 pixel below the control and extend
    // 14 pixels past it on both sides, so a 40-pixel knob has 68 pixels for its text.
    if (control.tag == "combo")
        g.drawText (control.caption, b.getX(), b.getY() - 14, b.getWidth(), 12, juce::Justification::centred);
    else
        g.drawText (control.caption, b.getX() - 14, b.getBottom() + 1, b.getWidth() + 28, 12, juce::Justification::centred);
}

void drawFaderScale (juce::Graphics& g)
{
    const auto groove = panel::faderGroove().toFloat();
    g.setColour (slot);
    g.fillRoundedRectangle (groove, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // A faint light line just inside the left edge gives the groove depth.
    g.drawLine (groove.getX() + 1.0f, groove.getY() + 3.0f, groove.getX() + 1.0f, groove.getBottom() - 3.0f, 1.0f);

    g.setColour (outline.brighter (0.3f));
    for (int tick = 0; tick <= 8; ++tick)
    {
        // Nine ticks, spread evenly between points 4 pixels inside the ends of the groove.
        const float y = groove.getY() + 4.0f + (groove.getHeight() - 8.0f) * (float) tick / 8.0f;
        // Ticks 0, 4 and 8 are the long ones, marking top, middle and bottom.
        const float length = tick % 4 == 0 ? 7.0f : 4.0f;
        g.drawLine (groove.getX() - 12.0f, y, groove.getX() - 12.0f + length, y, 1.0f);
    }

    g.setColour (caption);
    g.setFont (font (10.0f));
    // Row 218 is fixed here and again for the meter letters below; it does not follow faderGroove
    // or meterSlots, so moving those means adjusting it by hand.
    g.drawText ("VOLUME", (int) groove.getCentreX() - 30, 218, 60, 12, juce::Justification::centred);
    const auto meters = panel::meterSlots();
    for (size_t i = 0; i < meters.size(); ++i)
    {
        g.setColour (slot);
        // One pixel larger than the slot on each side, which leaves a dark border around a meter
        // drawn in it.
        g.fillRect (meters[i].expanded (1));
        g.setColour (caption);
        g.drawText (i == 0 ? "L" : "R", meters[i].getX() - 2, 218, meters[i].getWidth() + 4, 12, juce::Justification::centred);
    }
}
} // namespace

// The divisor is frames - 1 so that the last frame reaches exactly 1, hence frames must be at
// least 2. With 64 frames, frame 0 is 0, frame 32 is about 0.51 and frame 63 is 1.
juce::Image knobStrip (int side, int frames)
{
    juce::Image image (juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g (image);
    for (int frame = 0; frame < frames; ++frame)
        drawKnob (g, juce::Rectangle<float> (0.0f, (float) (frame * side), (float) side, (float) side),
                  (float) frame / (float) (frames - 1));
    return image;
}

juce::Image faderThumb (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The inset leaves room for the shadow, which sits one pixel lower: at height 22 the cap ends
    // at 21 and the shadow at 22.
    const auto cap = juce::Rectangle<float> ((float) width, (float) height).reduced (1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (cap.translated (0.0f, 1.0f), 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff9a9088), cap.getY(), juce::Colour (0xff3a342f), cap.getBottom()));
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour (juce::Colour (0xff15110e));
    g.drawRoundedRectangle (cap, 3.0f, 1.0f);
    // Grip lines at fixed distances from the middle, at 6 and 16 for a height of 22; a much lower
    // thumb would push them outside the cap.
    for (const float dy : { -5.0f, 5.0f })
    {
        g.setColour (juce::Colour (0xff2a2521));
        g.drawLine (cap.getX() + 4.0f, cap.getCentreY() + dy, cap.getRight() - 4.0f, cap.getCentreY() + dy, 1.0f);
    }
    g.setColour (amber);
    g.fillRect (cap.getX() + 3.0f, cap.getCentreY() - 1.0f, cap.getWidth() - 6.0f, 2.0f);
    return image;
}

juce::Image meterBar (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    constexpr int segment = 3, gap = 1;
    // Works upwards in steps of 4 and stops when a whole segment no longer fits. The gaps stay
    // transparent. Height 136 gives 34 segments, the highest with its bottom edge at 4.
    for (int bottom = height; bottom >= segment; bottom -= segment + gap)
    {
        const float level = 1.0f - (float) bottom / (float) height; // 0 at the bottom
        // The level is taken at a segment's bottom edge, so a segment has one colour throughout.
        // At height 136 the bottoms 4 to 16 are red, 20 to 40 amber and 44 to 136 green: 4, 6 and
        // 24 segments.
        const auto colour = level > 0.88f ? juce::Colour (0xffe5483a) : level > 0.7f ? juce::Colour (0xfff0b030) : juce::Colour (0xff7cc050);
        g.setColour (colour);
        g.fillRect (0, bottom - segment, width, segment);
    }
    return image;
}

juce::Image switchButton (const juce::String& text, int width, int height)
{
    return twoHalves (width, height, [&] (juce::Graphics& g, juce::Rectangle<float> area, bool on)
    {
        drawPlate (g, area, on, false);
        // The lamp covers 7 to 15 pixels from the left edge, clear of the text, which starts at
        // 20.
        const auto led = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ area.getX() + 11.0f, area.getCentreY() });
        if (on)
        {
            // The glow fades to nothing at 9 pixels, the radius of the ellipse filled with it (4
            // plus 5), so no edge shows. It is drawn before the lamp to lie beneath it.
            g.setGradientFill (juce::ColourGradient (amber.withAlpha (0.6f), led.getCentreX(), led.getCentreY(), amber.withAlpha (0.0f),
                                                     led.getCentreX() + 9.0f, led.getCentreY(), true));
            g.fillEllipse (led.expanded (5.0f));
        }
        g.setColour (on ? amber.brighter (0.3f) : juce::Colour (0xff4a3a2a));
        g.fillEllipse (led);
        g.setColour (on ? warmWhite : juce::Colour (0xff9c8a74));
        g.setFont (font (11.0f));
        g.drawText (text, area.withTrimmedLeft (20.0f).withTrimmedRight (4.0f), juce::Justification::centred);
    });
}

juce::Image noteButton (const juce::String& text, int width, int height)
{
    return twoHalves (width, height, [&] (juce::Graphics& g, juce::Rectangle<float> area, bool pressed)
    {
        drawPlate (g, area, pressed, true);
        // A pressed plate is filled with amber, so the text goes dark to stay readable.
        g.setColour (pressed ? juce::Colour (0xff1c1a18) : warmWhite);
        g.setFont (font (12.0f));
        g.drawText (text, area, juce::Justification::centred);
    });
}

// text is drawn for the menu icon alone; the other icons ignore it.
juce::Image iconButton (Icon icon, const juce::String& text, int width, int height)
{
    return twoHalves (width, height, [&] (juce::Graphics& g, juce::Rectangle<float> area, bool pressed)
    {
        drawPlate (g, area, pressed, false);
        const auto colour = pressed ? amber : warmWhite;
        const auto c = area.getCentre();
        g.setColour (colour);
        // Cases that draw directly may leave this empty, as info does; filling it afterwards then
        // adds nothing.
        juce::Path shape;
        switch (icon)
        {
            case Icon::previous: shape.addTriangle (c.x + 3.0f, c.y - 5.0f, c.x + 3.0f, c.y + 5.0f, c.x - 4.0f, c.y); break;
            case Icon::next: shape.addTriangle (c.x - 3.0f, c.y - 5.0f, c.x - 3.0f, c.y + 5.0f, c.x + 4.0f, c.y); break;
            case Icon::stop: shape.addRectangle (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f); break;
            case Icon::menu:
                // The arrow is placed from the right edge, not the centre, so it stays put at any
                // button width. The text gives up 18 pixels there to keep clear of it.
                shape.addTriangle (area.getRight() - 16.0f, c.y - 2.0f, area.getRight() - 8.0f, c.y - 2.0f, area.getRight() - 12.0f, c.y + 3.0f);
                g.setFont (font (11.0f));
                g.drawText (text, area.withTrimmedRight (18.0f), juce::Justification::centred);
                break;
            case Icon::info:
                g.drawEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (c), 1.2f);
                g.setFont (juce::Font (juce::Font::getDefaultSerifFontName(), 11.0f, juce::Font::bold | juce::Font::italic));
                g.drawText ("i", area, juce::Justification::centred);
                break;
        }
        g.fillPath (shape);
    });
}

// Later layers cover earlier ones, so the order below is part of the result: base and grain,
// header, section boxes, then captions and slots on top.
juce::Image background()
{
    juce::Image image (juce::Image::ARGB, panel::width, panel::height, true);
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3b322b), 0.0f, juce::Colour (0xff1f1b18), (float) panel::height));
    g.fillAll();
    drawGrain (g);

    // Partly transparent, so the grain still shows through the header band. The line below it
    // takes row 56, the first one under the band.
    g.setColour (juce::Colour (0xff171310).withAlpha (0.7f));
    g.fillRect (0, 0, panel::width, 56);
    g.setColour (outline);
    g.fillRect (0, 56, panel::width, 1);

    g.setColour (amber);
    g.setFont (font (25.0f));
    g.drawText ("QUILLON", 24, 8, 170, 28, juce::Justification::centredLeft);
    g.setColour (caption);
    g.setFont (font (9.5f));
    g.drawText ("SAMPLER PLAYER", 25, 34, 170, 14, juce::Justification::centredLeft);

    for (const auto& section : panel::sections())
    {
        const auto box = section.bounds.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.32f));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (outline);
        // Half a pixel inwards puts the one-pixel outline wholly inside the box and on whole
        // pixels.
        g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (amber.withAlpha (0.9f));
        g.setFont (font (10.0f));
        // The height decides the title's place: under 100 it is centred vertically in a 74-pixel
        // column at the left, otherwise it sits in a row 6 pixels below the top.
        if (section.bounds.getHeight() < 100) // the effects strip names itself at its left end
            g.drawText (section.title, section.bounds.getX() + 12, section.bounds.getY(), 74, section.bounds.getHeight(),
                        juce::Justification::centredLeft);
        else
            g.drawText (section.title, section.bounds.getX() + 10, section.bounds.getY() + 6, section.bounds.getWidth() - 20, 12,
                        juce::Justification::centredLeft);
    }

    g.setColour (caption);
    g.setFont (font (9.0f));
    // Placed by fixed numbers, as this label does not come from the controls table.
    g.drawText ("ACTIVE GROUPS", 20, 170, 118, 12, juce::Justification::centred);

    // Drawn after the sections, whose translucent fill would otherwise darken the captions.
    for (const auto& control : panel::controls())
        if (control.caption.isNotEmpty())
            drawCaption (g, control);
    drawFaderScale (g);

    g.setColour (juce::Colour (0xff0f0c0a));
    // Spans 10 pixels in from both sides and rows 308 to 388, ending 4 above the panel's bottom
    // edge.
    g.fillRoundedRectangle (10.0f, 308.0f, (float) panel::width - 20.0f, 80.0f, 5.0f);

    // Screws go in the two top corners; at radius 4.5 and 8 pixels in, they clear the edges by
    // 3.5.
    for (const auto corner : { juce::Point<float> (8.0f, 8.0f), juce::Point<float> ((float) panel::width - 8.0f, 8.0f) })
        drawScrew (g, corner);
    return image;
}
} // namespace demo::pictures
