// The information box's live figures: the voices playing, the engine's share of
// the audio callback's time, missing samples and late refills, below its texts,
// as the real processor measures them while it renders.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace qsptest;

namespace
{
// Loads small instruments from a temporary folder, renders blocks by calling the processor
// directly, and reads the figures from the text that the plug-in hands to a fake dialog. The order
// is load, prepare, render, then show, since the figures reflect what has been rendered by then.
// The dialogs are declared before the plug-in, which keeps a pointer to them, and so outlive it.
struct InfoFigures : public ::testing::Test
{
    InfoFigures() { plugin.dialogs = &dialogs; }

    void load (const qse::InstrumentEntry& entry, const std::string& name)
    {
        const auto file = writeQse (folder.pathOf (name), entry);
        plugin.loadInstrument (-1, juce::String::fromUTF8 (file.c_str()), {}, false);
        // Loading may go on after the call returns, so the result is read only once the loads have
        // ended.
        ASSERT_TRUE (waitForLoads (plugin));
        ASSERT_TRUE (plugin.lastLoadSucceeded);
    }

    void renderBlock (int notesOn)
    {
        juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 512);
        juce::MidiBuffer midi;
        // All notes start at the block's first sample on different keys, from 60 upwards.
        for (int n = 0; n < notesOn; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), 0);
        plugin.processBlock (buffer, midi);
    }

    /** The box as the user sees it. */
    juce::StringArray shownLines()
    {
        // Emptied first, so that the count of one below speaks for this call alone.
        dialogs.messages.clear();
        plugin.showInstrumentInfo();
        EXPECT_EQ (dialogs.messages.size(), 1u);
        return dialogs.messages.empty() ? juce::StringArray() : juce::StringArray::fromLines (dialogs.messages[0].text);
    }

    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    CQSP plugin;
};
} // namespace

TEST_F (InfoFigures, FollowTheTextsWithVoicesEngineShareMissingSamplesAndLateRefills)
{
    auto entry = groupedInstrument ("Figures", 1);
    // A long sample keeps the note sounding: four blocks of 512 are 2048 frames, a small part of
    // 44100.
    entry.groups[0].samples[0] = recordSample ("long", 44100);
    load (entry, "figures.qse");
    plugin.prepareToPlay (44100.0, 512);

    struct Case
    {
        int notesOn;
        const char* voices;
    };
    const Case cases[] = { { 0, "Voices playing: 0" }, { 1, "Voices playing: 1" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notesOn);
        // The note starts in the first block only; the later blocks let it play on without adding
        // voices.
        for (int block = 0; block < 4; ++block)
            renderBlock (block == 0 ? c.notesOn : 0);

        const auto lines = shownLines();
        // Three lines of text, one blank line and four figures.
        ASSERT_EQ (lines.size(), 8);
        EXPECT_EQ (lines.joinIntoString ("\n", 0, 3), plugin.instrumentInfoText()) << "the texts stay first";
        EXPECT_EQ (lines[3], "");
        EXPECT_EQ (lines[4], c.voices);
        EXPECT_TRUE (lines[5].startsWith ("Engine: ") && lines[5].endsWith (" % of the audio callback's time")) << lines[5];
        EXPECT_EQ (lines[6], "Missing samples: 0");
        EXPECT_EQ (lines[7], "Refill deadlines missed: 0");
        EXPECT_GT (plugin.liveFigures.share(), 0.0f) << "rendering takes time";
        plugin.instrument.releaseVoices (false, true);
    }

    // A new instrument starts without the old one's figures.
    folder.write ("present.wav", makeWav (WavSpec (16, 1, sineSamples (64, 1, 0.01))));
    // One of the two samples exists in the instrument's folder and the other does not, so the
    // expected count is exactly 1.
    auto missing = smallInstrument (false);
    auto group = qse::newGroup ("G");
    group.samples.push_back (namedSample ("present.wav", 64));
    group.samples.push_back (namedSample ("gone.wav", 64));
    missing.groups.push_back (std::move (group));
    load (missing, "missing.qse");
    // Nothing has been rendered since this load, so an engine share other than 0.0 would be left
    // over from the first instrument.
    const auto lines = shownLines();
    EXPECT_TRUE (lines.contains ("Voices playing: 0"));
    EXPECT_TRUE (lines.contains ("Engine: 0.0 % of the audio callback's time"));
    EXPECT_TRUE (lines.contains ("Missing samples: 1"));
}
