// The panel's own controls: filmstrip knob, fader, meters and their driver, the
// keyboard, the spinner, the loading overlay and the look and feel.
#include "GuiTestSupport.h"

#include "gui/CKnob.h"
#include "gui/CLoadingComponent.h"
#include "gui/CLookAndFeel.h"
#include "gui/CPictures.h"
#include "gui/CPlayerKeyboard.h"
#include "gui/CSpinner.h"
#include "gui/RFader.h"
#include "gui/RLevelMeterDriver.h"
#include "gui/RVUMeter.h"

#include <gtest/gtest.h>

namespace
{
/** Rows of the picture whose pixels are not fully transparent. */
int litRows (const juce::Image& image)
{
    // The inner loop stops at the first pixel with any alpha, so each row counts once however many
    // pixels it shows. A fully transparent picture gives 0.
    int rows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
            {
                ++rows;
                break;
            }
    return rows;
}

// Keeps each callback in the order it arrives. The value is read back from the fader inside the
// call, so the log also shows that the fader already holds its new value when it reports.
struct DelegateLog : public RFaderDelegate
{
    void faderValueChanged (RFader* fader, bool final) override { calls.push_back ({ fader->getValue(), final }); }
    std::vector<std::pair<float, bool>> calls;
};
} // namespace

TEST (Knob, SplitsItsFilmstripIntoSquareFramesAndShowsOnePerValueStep)
{
    // A strip 40 wide and 1200 high splits into 1200 / 40 = 30 square frames, and the knob takes
    // the size of one frame.
    CKnob knob;
    knob.setImage (guitest::filled (40, 1200, juce::Colours::red));
    EXPECT_EQ (knob.getNumFrames(), 30);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 40, 40));

    // Values 0 to 1 spread over frames 0 to 29. The middle value falls at 0.5 * 29 = 14.5 and
    // shows frame 14, the lower of the two neighbours.
    const std::pair<double, int> frames[] = { { 0.0, 0 }, { 0.5, 14 }, { 1.0, 29 } };
    for (const auto& [value, frame] : frames)
    {
        knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (knob.currentFrame(), frame) << value;
    }

    // A strip that is wider than high is cut along its width instead: 600 / 30 gives 20 frames,
    // each 30 wide.
    CKnob wide;
    wide.setImage (guitest::filled (600, 30, juce::Colours::red));
    EXPECT_EQ (wide.getNumFrames(), 20);
    EXPECT_EQ (wide.getWidth(), 30);
}

TEST (Knob, FrameCountsFromALayoutAreBoundedByThePicture)
{
    CKnob knob;
    knob.setImage (guitest::filled (40, 1200, juce::Colours::red));
    // One frame needs at least one row of pixels, so the largest int is cut down to the picture's
    // height of 1200, leaving frames one pixel high.
    knob.setNumFrames (std::numeric_limits<int>::max());
    EXPECT_EQ (knob.getNumFrames(), 1200);
    EXPECT_EQ (knob.getFrameHeight(), 1);
    knob.setValue (1.0, juce::dontSendNotification);
    EXPECT_EQ (knob.currentFrame(), 1199);
    // Nothing is compared here. Drawing the last one-pixel frame only has to get through without
    // reading past the end of the strip.
    guitest::render (knob);

    knob.setNumFrames (0); // ignored
    EXPECT_EQ (knob.getNumFrames(), 1200);
    // A valid count resizes the knob at once: 1200 / 10 makes each frame 120 high.
    knob.setNumFrames (10);
    EXPECT_EQ (knob.getBounds().getHeight(), 120);
}

TEST (Knob, WithoutPicturePaintsLightGrey)
{
    CKnob knob;
    knob.setSize (20, 20);
    // With no picture there is no frame size to derive, so the component must keep the 20 by 20 it
    // was given.
    knob.setNumFrames (5); // nothing to split
    EXPECT_EQ (knob.getWidth(), 20);
    EXPECT_EQ (guitest::render (knob).getPixelAt (10, 10), juce::Colour (0xffd3d3d3));
}

// The thumb picture is 34 high in a fader of 134, which leaves 100 pixels of travel. One pixel is
// therefore 0.01 of the value, and the positions in these tests can be read as percentages from
// the top.
struct FaderRig : public ::testing::Test
{
    FaderRig()
    {
        fader.setImage (guitest::filled (31, 34, juce::Colours::white));
        fader.setSize (31, 134);
        fader.faderDelegate = &log;
    }

    RFader fader;
    DelegateLog log;
};

TEST_F (FaderRig, ValueOnePutsTheThumbOnTopAndAClickBesideItJumpsOnRelease)
{
    // A new fader stands at 1, which is position 0 at the top. Only the thumb's 34 rows are lit,
    // so the track itself paints nothing.
    EXPECT_EQ (fader.thumbPosition(), 0);
    EXPECT_EQ (litRows (guitest::render (fader)), 34);

    // Y 100 lies below the thumb, which covers rows 0 to 33. The press alone leaves the value at
    // 1, and the release moves the thumb to position 100, which is 1 - 100 / 100 = 0, with a
    // single report marked final.
    fader.mouseDown (guitest::mouseAt (fader, { 10, 100 }, { 10, 100 }));
    EXPECT_FLOAT_EQ (fader.getValue(), 1.0f);
    fader.mouseUp (guitest::mouseAt (fader, { 10, 100 }, { 10, 100 }));
    EXPECT_FLOAT_EQ (fader.getValue(), 0.0f);
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_TRUE (log.calls[0].second);
    EXPECT_EQ (fader.thumbPosition(), 100);
}

TEST_F (FaderRig, DraggingTheThumbReportsEveryStepAsNotFinal)
{
    // With both flags false the value changes without a report, so the log holds nothing but what
    // the drag adds later.
    fader.setValue (0.5f, false, false);
    EXPECT_TRUE (log.calls.empty());
    const juce::Point<float> down { 10, 60 }; // thumb spans 50 to 84
    fader.mouseDown (guitest::mouseAt (fader, down, down));
    // Each step moves the pointer up one pixel from the same press point and must produce one
    // report. The thumb moves by the distance dragged, not to the pointer, so ten pixels turn 0.5
    // into 0.6.
    for (int step = 1; step <= 10; ++step)
        fader.mouseDrag (guitest::mouseAt (fader, { 10, 60.0f - (float) step }, down));
    // The release happens where the last drag ended. It adds no eleventh report, so a drag ends
    // without a final one.
    fader.mouseUp (guitest::mouseAt (fader, { 10, 50 }, down));

    EXPECT_NEAR (fader.getValue(), 0.5f + 10.0f / 100.0f, 1e-6);
    ASSERT_EQ (log.calls.size(), 10u);
    for (const auto& call : log.calls)
        EXPECT_FALSE (call.second);
}

TEST_F (FaderRig, DoubleClickWheelAndHorizontalLayout)
{
    fader.setValue (0.2f, false, false);
    fader.mouseDoubleClick (guitest::mouseAt (fader, { 1, 1 }, { 1, 1 }));
    EXPECT_FLOAT_EQ (fader.getValue(), 1.0f);

    // The braces set every field to zero first, so the wheel test depends on just the deltas
    // assigned below.
    juce::MouseWheelDetails wheel {};
    // The delta is added to the value unscaled: 1 - 0.25 = 0.75.
    wheel.deltaY = -0.25f;
    fader.mouseWheelMove (guitest::mouseAt (fader, { 1, 1 }, { 1, 1 }), wheel);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.75f);

    // Lying flat, the fader has 131 - 31 = 100 pixels of travel, and the value 1 is now at the far
    // right instead of at position 0.
    fader.setVertical (false);
    fader.setSize (131, 34);
    fader.setValue (1.0f, false, false);
    EXPECT_EQ (fader.thumbPosition(), 100);
    // The vertical delta is still -0.25 from before. The result of 0.5 shows that a horizontal
    // fader takes the sideways delta alone, since adding both would give 0.25.
    wheel.deltaX = -0.5f;
    fader.mouseWheelMove (guitest::mouseAt (fader, { 1, 1 }, { 1, 1 }), wheel);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.5f);
}

TEST_F (FaderRig, AFaderNoLongerThanItsThumbIgnoresDragsAndClicks)
{
    // Fader and thumb are both 34 high, so the travel is zero and a position cannot be divided by
    // it. The value has to stay as it was.
    fader.setSize (31, 34);
    fader.mouseDown (guitest::mouseAt (fader, { 5, 5 }, { 5, 5 }));
    fader.mouseDrag (guitest::mouseAt (fader, { 5, 20 }, { 5, 5 }));
    fader.mouseUp (guitest::mouseAt (fader, { 5, 20 }, { 5, 5 }));
    EXPECT_FLOAT_EQ (fader.getValue(), 1.0f);
    // With no size at all the travel would even be negative. Press and release points are equal
    // here, so this takes the click path instead of the drag path.
    fader.setSize (0, 0);
    fader.mouseUp (guitest::mouseAt (fader, { 5, 20 }, { 5, 20 }));
    EXPECT_FLOAT_EQ (fader.getValue(), 1.0f);
}

TEST (LevelMeter, LightsTheBottomOfAVerticalBarInProportion)
{
    RLevelMeter meter (guitest::filled (2, 14, juce::Colours::green));
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 2, 14));

    struct Case { float db; int lit; };
    // With a range of -30 to 0 dB, -15 dB is half way and lights 7 of 14 rows. At the minimum and
    // below it nothing is lit.
    const Case cases[] = { { 0.0f, 14 }, { -15.0f, 7 }, { -30.0f, 0 }, { -45.0f, 0 } };
    for (const auto& c : cases)
    {
        // Each case gets its own meter, because a level left over from a louder case would hide a
        // quieter one.
        RLevelMeter fresh (guitest::filled (2, 14, juce::Colours::green));
        fresh.setMinimumDb (-30.0f);
        // Levels only rise through setLevelDb: let the meter fall first.
        while (fresh.getLevelDb() >= fresh.getMinimumDb())
            fresh.fallStep();
        fresh.setLevelDb (c.db);
        const auto shown = guitest::render (fresh);
        EXPECT_EQ (litRows (shown), c.lit) << c.db;
        if (c.lit > 0)
        {
            // The row count alone would be the same for a bar lit from the top, so the lowest row
            // is checked as well.
            EXPECT_NE (shown.getPixelAt (0, 13).getAlpha(), 0) << "lit from the bottom";
        }
    }
}

TEST (LevelMeter, StartsAtSilenceAndIsEmptyThirtyTicksAfterFullScale)
{
    RLevelMeter meter (guitest::filled (2, 14, juce::Colours::green));
    EXPECT_EQ (meter.getLevelDb(), RLevelMeter::silenceDb);
    EXPECT_EQ (litRows (guitest::render (meter)), 0) << "a new meter lights nothing";
    meter.fallStep();
    EXPECT_EQ (meter.getLevelDb(), RLevelMeter::silenceDb) << "and rests there";

    meter.setLevelDb (0.0f);
    EXPECT_EQ (litRows (guitest::render (meter)), 14);
    // Each step takes off 1 dB, so thirty steps lead from 0 to exactly -30. Whole numbers of this
    // size are exact in a float, which allows the plain comparison.
    for (int tick = 0; tick < 30; ++tick)
        meter.fallStep();
    EXPECT_EQ (meter.getLevelDb(), -30.0f);
    EXPECT_EQ (litRows (guitest::render (meter)), 0);
    meter.fallStep();
    // This second step past the minimum changes nothing: the level has already reached its floor
    // of -31.
    meter.fallStep();
    EXPECT_EQ (meter.getLevelDb(), -31.0f) << "stops 1 dB below its minimum";
}

TEST (LevelMeter, RangesFromALayoutNeverBreakThePaint)
{
    // The pairs give an empty span, an enormous one and one with its ends swapped. Dividing by
    // such a span could yield infinity or a number that fits no int, which the meters must turn
    // into something paintable.
    const std::pair<float, float> ranges[] = { { -10.0f, -10.0f }, { 0.0f, 0.0f }, { -1.0e30f, 1.0e30f }, { 5.0f, -5.0f } };
    for (const auto& [low, high] : ranges)
    {
        RLevelMeter meter (guitest::filled (2, 14, juce::Colours::green));
        meter.setMinimumDb (low);
        meter.setMaximumDb (high);
        meter.setLevelDb (3.0f);
        guitest::render (meter);
        // Fading is switched on for a second pass so that both ways of painting meet the same
        // range.
        meter.setFading (true);
        guitest::render (meter);

        RVUMeter vu (CPictures::vuStrip());
        vu.setMinimumDb (low);
        vu.setMaximumDb (high);
        // The frame is used as an index into the strip, so it has to stay between 0 and the frame
        // count less one for every range.
        EXPECT_GE (vu.currentFrame(), 0);
        EXPECT_LT (vu.currentFrame(), vu.getNumFrames());
        guitest::render (vu);
    }
}

TEST (LevelMeter, MaximumMovesOnlyWhileAboveTheMinimum)
{
    RLevelMeter meter;
    meter.setMinimumDb (10.0f);
    // 20 would lie above the minimum of 10, yet it is refused because the current maximum of 0
    // does not. Once the minimum is back at -40 the maximum can move again.
    meter.setMaximumDb (20.0f);
    EXPECT_EQ (meter.getMaximumDb(), 0.0f);
    meter.setMinimumDb (-40.0f);
    meter.setMaximumDb (6.0f);
    EXPECT_EQ (meter.getMaximumDb(), 6.0f);
}

TEST (VUMeter, ShowsTheFirstFrameAtItsMinimumAndTheLastAtZeroDecibels)
{
    const auto strip = CPictures::vuStrip();
    ASSERT_EQ (strip.getWidth(), 100);
    ASSERT_EQ (strip.getHeight(), 6000);

    RVUMeter vu (strip);
    EXPECT_EQ (vu.getNumFrames(), 60);
    EXPECT_EQ (vu.getMinimumDb(), -20.0f);
    EXPECT_EQ (vu.currentFrame(), 0) << "a new meter rests at silence";
    vu.setLevelDb (0.0f);
    // Frame 59 times the frame height of 100 is the pixel row where the last frame starts.
    EXPECT_EQ (vu.currentFrame() * 100, 5900) << "0 dB shows the last frame";
    // A lower level cannot simply be set, since setLevelDb only raises it, so the meter is stepped
    // down to its minimum.
    while (vu.getLevelDb() > -20.0f)
        vu.fallStep();
    EXPECT_EQ (vu.currentFrame(), 0);
    vu.setLevelDb (6.0f);
    EXPECT_EQ (vu.currentFrame(), 59) << "overload stays on the last frame";

    vu.setNumFrames (1); // ignored
    EXPECT_EQ (vu.getNumFrames(), 60);
    // 6000 / 30 makes frames 200 high, and the meter resizes to one of them.
    vu.setNumFrames (30);
    EXPECT_EQ (vu.getBounds().getHeight(), 200);
    vu.setNumFrames (std::numeric_limits<int>::max());
    EXPECT_EQ (vu.getNumFrames(), 6000);
    guitest::render (vu);

    // Here 20 / 300 would round down to no frames at all, so the count is held at one.
    RVUMeter wide (guitest::filled (300, 20, juce::Colours::blue));
    EXPECT_EQ (wide.getNumFrames(), 1);
    guitest::render (wide);
}

TEST (LevelMeterDriver, RunsExactlyWhileMetersExist)
{
    auto* driver = RLevelMeterDriver::getInstance();
    // The driver is shared by the whole process, so the test counts from whatever number of meters
    // it finds.
    const int before = driver->getNumMeters();
    {
        // Constructing a meter registers it with the driver, and the end of this block removes
        // both again.
        RLevelMeter a, b;
        a.setLevelDb (0.0f);
        b.setLevelDb (0.0f);
        EXPECT_EQ (driver->getNumMeters(), before + 2);
        EXPECT_TRUE (driver->isTimerRunning());
        // The tick is called by hand, so the test need not wait for the timer. One tick lowers
        // every registered meter by one step.
        driver->timerCallback();
        EXPECT_EQ (a.getLevelDb(), -1.0f);
        EXPECT_EQ (b.getLevelDb(), -1.0f);
    }
    EXPECT_EQ (driver->getNumMeters(), before);
    // Stopping can be checked only if no other meter was alive beforehand, as one would rightly
    // keep the timer going.
    if (before == 0)
    {
        EXPECT_FALSE (driver->isTimerRunning());
    }
}

TEST (PlayerKeyboard, WhiteKeysFillTheWidthAndCKeysMayShowNames)
{
    // The keyboard refers to this state, so the state is declared first and destroyed last.
    juce::MidiKeyboardState state;
    CPlayerKeyboard keyboard (state);
    // Notes 36 to 95 are five full octaves, and seven white keys in each make the 35 that share
    // the width.
    keyboard.setAvailableRange (36, 95);
    keyboard.setSize (574, 60);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 574.0f / 35.0f);

    // Octaves are numbered so that note 60 is C3. The D at 62 gets no name, because names are
    // given to C keys.
    EXPECT_EQ (keyboard.getWhiteNoteText (48), "C2");
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "C3");
    EXPECT_EQ (keyboard.getWhiteNoteText (62), "");
    keyboard.setShowNoteNames (false);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "");

    keyboard.setAvailableRange (61, 61); // a single black key has no white keys to share the width
    keyboard.setSize (100, 60);
    guitest::render (keyboard);
}

TEST (Spinner, SpinsExactlyWhileVisible)
{
    CSpinner spinner;
    spinner.setSize (50, 50);
    EXPECT_FALSE (spinner.isSpinning());
    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isSpinning());
    guitest::render (spinner);
    // Thirteen ticks go one past the twelve petals, so the counter has to wrap.
    for (int tick = 1; tick <= 13; ++tick)
        spinner.timerCallback();
    EXPECT_EQ (spinner.nextPetal(), 1) << "petals 1 to 12, then round again";
    // Petals are child components, picked out by their type.
    const auto petals = std::count_if (spinner.getChildren().begin(), spinner.getChildren().end(), [] (auto* child)
                                       { return dynamic_cast<CSpinner::ProgressPetal*> (child) != nullptr; });
    EXPECT_EQ (petals, 0) << "each lit petal lives for one tick";
    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isSpinning());
}

TEST (LoadingOverlay, TakesTheInstrumentsTintAndLaysOutItsParts)
{
    CLoadingComponent overlay;
    // A progress outside 0 to 1 makes the JUCE bar show activity without a percentage, which suits
    // a load whose extent is not known yet.
    EXPECT_EQ (overlay.progress, -1.0);
    EXPECT_EQ (overlay.hintLabel.getText(), "Please wait...");
    overlay.setBounds (0, 0, 600, 250);
    // The spinner is centred at (600 - 50) / 2 = 275. Each part below starts 10 pixels after the
    // one above: 62 + 50 + 10 = 122, then 122 + 50 + 10 = 182.
    EXPECT_EQ (overlay.spinner.getBounds(), juce::Rectangle<int> (275, 62, 50, 50));
    EXPECT_EQ (overlay.hintLabel.getBounds(), juce::Rectangle<int> (0, 122, 600, 50));
    EXPECT_EQ (overlay.progressBar.getBounds(), juce::Rectangle<int> (50, 182, 500, 25));

    const juce::Colour dark (0xff202040);
    overlay.setTint (dark);
    EXPECT_EQ (overlay.hintLabel.findColour (juce::Label::textColourId), dark.contrasting (0.7f));
    EXPECT_EQ (overlay.progressBar.findColour (juce::ProgressBar::backgroundColourId), dark);
    // The point (5, 5) lies outside the spinner, label and bar, so it shows the overlay's own
    // background.
    EXPECT_EQ (guitest::render (overlay).getPixelAt (5, 5), dark);

    EXPECT_FALSE (overlay.spinner.isSpinning()) << "spins only while the overlay is shown";
    overlay.setVisible (true);
    EXPECT_TRUE (overlay.spinner.isSpinning());
    overlay.setVisible (false);
    EXPECT_FALSE (overlay.spinner.isSpinning());
}

TEST (LookAndFeel, CombosMayHideTheirButtonButKeepTheArrows)
{
    CLookAndFeel look;
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), juce::Colour (0xfffffafa));

    // Paints a combo box with the given button colour and counts pixels in the 16 by 16 square at
    // its right end, where the arrows are. The first number is red arrow pixels, the second is
    // whatever is neither red nor the white background.
    auto buttonArea = [&look] (juce::Colour buttonColour)
    {
        juce::ComboBox box;
        box.setLookAndFeel (&look);
        box.setSize (100, 20);
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
        box.setColour (juce::ComboBox::buttonColourId, buttonColour);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
        const auto image = guitest::render (box);
        box.setLookAndFeel (nullptr);
        int red = 0, other = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = 82; x < 98; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // The limits are loose so that slightly blended arrow pixels still count as red.
                // Paler edge pixels fall into the other count, which is why that is allowed to be
                // a little above zero.
                if (pixel.getRed() > 200 && pixel.getGreen() < 80)
                    ++red;
                else if (pixel != juce::Colours::white)
                    ++other;
            }
        return std::pair { red, other };
    };

    // A fully transparent button colour hides the button shape, while the arrows keep their own
    // colour and must still appear.
    const auto [arrowsHidden, lozengeHidden] = buttonArea (juce::Colour (0x00000000));
    const auto [arrowsShown, lozengeShown] = buttonArea (juce::Colours::blue);
    EXPECT_GT (arrowsHidden, 10);
    EXPECT_GT (arrowsShown, 10);
    EXPECT_LT (lozengeHidden, 10) << "only arrow edges";
    EXPECT_GT (lozengeShown, 100);
}
