// The processor core in process: MIDI routing, tempo, programs, buses and meters.
#include "processor/CQSP.h"

#include <gtest/gtest.h>

namespace
{
// Reports one tempo and time signature to each position query until a test writes the public
// fields, so a single attached head can change the host's tempo between blocks.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        return info;
    }

    double bpm = 120.0;
    int numerator = 4, denominator = 4;
};

struct Processor : public ::testing::Test
{
    Processor() { plugin.prepareToPlay (48000.0, 512); }

    // Renders one block with no audio of interest. The 32 default channels are the sixteen stereo
    // buses side by side, and midi is taken by reference so a caller can see what the plug-in left
    // in it.
    void processBlock (juce::MidiBuffer& midi, int channels = 32, int samples = 256)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        plugin.processBlock (buffer, midi);
    }

    CQSP plugin;
};
} // namespace

TEST_F (Processor, QueuesShortMidiWithItsOffsetAndDropsSystemExclusive)
{
    plugin.instrument.suspended = true; // keep the queue for inspection
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    midi.addEvent (sysex, (int) sizeof (sysex), 3);
    midi.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 90), 17);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 20);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 40), 21);
    processBlock (midi);

    EXPECT_TRUE (midi.isEmpty());
    const auto queued = plugin.instrument.takeQueuedEvents();
    ASSERT_EQ (queued.size(), 3u);
    EXPECT_EQ (queued[0].status, 0x91);
    EXPECT_EQ (queued[0].data1, 61);
    EXPECT_EQ (queued[0].data2, 90);
    EXPECT_EQ (queued[0].offset, 17);
    EXPECT_EQ (queued[1].status, 0xC0);
    EXPECT_EQ (queued[1].data1, 5);
    EXPECT_EQ (queued[1].data2, 0);
    EXPECT_EQ (queued[2].status, 0xD0);
}

// One block's host tempo and what the engine must hold after it. Steps build on each other, so
// their order matters: each is judged against the tempo the previous ones left.
struct TempoStep
{
    double bpm;
    int numerator, denominator;
    float expectedBpm;
    int expectedBeatUnit;
};

TEST_F (Processor, FollowsTheHostTempoOnlyBeyondItsThresholds)
{
    FixedPlayHead head;
    plugin.setPlayHead (&head);
    const TempoStep steps[] = {
        { 120.05, 4, 4, 120.0f, 4 },  // below 0.1 BPM: ignored
        { 120.2, 4, 4, 120.2f, 4 },   // beyond: taken
        { 120.2, 3, 4, 120.2f, 4 },   // numerator alone: ignored
        { 120.2, 6, 8, 120.2f, 8 },   // denominator: taken
        { 90.0, 6, 8, 90.0f, 8 },
    };
    for (const auto& step : steps)
    {
        head.bpm = step.bpm;
        head.numerator = step.numerator;
        head.denominator = step.denominator;
        juce::MidiBuffer midi;
        processBlock (midi);
        EXPECT_FLOAT_EQ (plugin.instrument.tempoBpm, step.expectedBpm) << step.bpm;
        EXPECT_EQ (plugin.instrument.beatUnit, step.expectedBeatUnit) << step.bpm;
    }
    // The head is a local that dies before the fixture's plug-in, so its pointer must be detached
    // first.
    plugin.setPlayHead (nullptr);
}

TEST_F (Processor, AnEmptyLibraryAnswersWithNoPrograms)
{
    plugin.scanInstrumentFolders ("/nonexistent/qsp-library");
    EXPECT_EQ (plugin.getNumPrograms(), 0);
    EXPECT_EQ (plugin.getProgramName (0), juce::String());
    EXPECT_EQ (plugin.getProgramName (-1), juce::String());
    // Zero is reported even with no programs, while the name lookups above answer empty for index
    // 0 and for a negative index.
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
}

TEST_F (Processor, OffersSixteenStereoOutputBusesAndNeedsAStereoMain)
{
    ASSERT_EQ (plugin.getBusCount (false), 16);
    EXPECT_EQ (plugin.getBusCount (true), 0);
    EXPECT_EQ (plugin.getBus (false, 0)->getName(), "Main");
    EXPECT_EQ (plugin.getBus (false, 15)->getName(), "Aux 15");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (plugin.getBus (false, i)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    // The edits to this copy add up: bus 3 is still mono when the main bus is changed, so the last
    // check fails because of bus 0 alone.
    auto layout = plugin.getBusesLayout();
    EXPECT_TRUE (plugin.checkBusesLayoutSupported (layout));
    layout.getChannelSet (false, 3) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (plugin.checkBusesLayoutSupported (layout));
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (layout));
}

TEST (MeterLevels, HoldThePeakSinceTheLastReadPerChannelAndSide)
{
    CMeterLevels meters;
    // Builds a silent block with a single sample set on each listed channel, so a meter must scan
    // the samples to find the peak.
    const auto blockWith = [] (int channels, std::initializer_list<std::pair<int, float>> peaks)
    {
        juce::AudioBuffer<float> block (channels, 64);
        block.clear();
        for (auto [channel, value] : peaks)
            block.setSample (channel, 10, value);
        return block;
    };

    meters.update (blockWith (32, { { 0, 0.8f }, { 3, -0.5f }, { 30, 0.9f } }));
    meters.update (blockWith (32, { { 0, 0.2f }, { 3, 0.1f } }));
    EXPECT_FLOAT_EQ (meters.get (0), 0.8f); // the peak, not the last block
    EXPECT_FLOAT_EQ (meters.get (3), 0.5f);
    // Indices 32 and 33 sum up the left and right sides, which are the even and odd channels. Left
    // is max(0.8, 0.9) = 0.9 from channels 0 and 30; right is |-0.5| = 0.5 from channel 3.
    EXPECT_FLOAT_EQ (meters.get (32), 0.9f);
    EXPECT_FLOAT_EQ (meters.get (33), 0.5f);
    EXPECT_EQ (meters.get (-1), 0.0f);
    EXPECT_EQ (meters.get (34), 0.0f);

    meters.reset();
    meters.update (blockWith (2, { { 1, 0.25f } }));
    // Channel 0 held 0.8 before the reset, so a zero here shows that the reset cleared it.
    EXPECT_EQ (meters.get (0), 0.0f);
    EXPECT_FLOAT_EQ (meters.get (1), 0.25f);
    EXPECT_FLOAT_EQ (meters.get (33), 0.25f);
}
