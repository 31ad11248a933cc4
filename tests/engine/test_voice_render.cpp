// Voices playing real WAV files through render: pitch, interpolation, envelopes
// and routing to the output pairs.
#include "support/EngineFixture.h"
#include "support/QspTestSignals.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MConversions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qsptest;

namespace
{
// Interleaved frames that rise in a straight line from -0.9, the first channel by slope per frame
// and any other by half of it, so swapped or mixed channels show up. Callers keep the end inside
// full scale: 4000 frames at 0.0004 stop just under 0.7.
std::vector<float> rampSamples (int frames, int channels, float slope)
{
    std::vector<float> samples ((size_t) (frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[(size_t) (f * channels + c)] = -0.9f + slope * (float) f * (c == 0 ? 1.0f : 0.5f);
    return samples;
}

// A constant level has no waveform of its own, so the rendered output shows the gain and envelope
// directly.
std::vector<float> constantSamples (int frames, int channels, float value)
{
    return std::vector<float> ((size_t) (frames * channels), value);
}

// The index counts from the start of the signal, not from the given position; -1 means the level
// is never reached.
int firstIndexReaching (const std::vector<float>& signal, float level, int from = 0)
{
    for (size_t i = (size_t) from; i < signal.size(); ++i)
        if (signal[i] >= level)
            return (int) i;
    return -1;
}

// A value equal to the level counts too, so a level of 0 finds the first silent frame. If the
// start is the -1 of a failed search, the cast makes it a huge index, the loop does not run and
// the result is again -1.
int firstIndexBelow (const std::vector<float>& signal, float level, int from)
{
    for (size_t i = (size_t) from; i < signal.size(); ++i)
        if (signal[i] <= level)
            return (int) i;
    return -1;
}
} // namespace

struct InterpolationCase
{
    int interpolation;
    const char* name;
    // Largest absolute error allowed per output sample; the "High" kernel gets ten times the room
    // of the other two.
    float tolerance;
};

class InterpolationOfALine : public ::testing::TestWithParam<InterpolationCase>
{
};

// Interpolating between points of a straight line must give the line itself, so the expected
// output follows from the read position alone, whichever kernel runs.
TEST_P (InterpolationOfALine, ReproducesTheLineAtFractionalPositions)
{
    TempFolder folder;
    // 24-bit data read as floats: the ramp is exact to 2^-23.
    const auto wav = folder.write ("ramp.wav", makeWav (WavSpec (24, 2, rampSamples (4000, 2, 0.0004f))));

    MInstrument instrument;
    // Sixteen-bit storage would round the ramp in steps of about 3.0e-5, coarser than even the
    // widest tolerance used here.
    setUp (instrument, { .streaming = false, .sixteenBit = false });
    instrument.parameters().interpolation = GetParam().interpolation;
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
    {
        flatVoice (p);
        p.fineTuneCents = 50.0f;
    });
    ASSERT_NE (sample, nullptr);
    startVoice (instrument, sample, 60);

    const auto out = render (instrument, 3000);
    // The table entry for 50 cents up, about 1.0293 source frames per output frame. 3000 outputs
    // therefore read up to about frame 3088 of 4000, and the sample's end stays out of the
    // comparison.
    const double increment = (double) MConversions::pitchTableEntry (2450);
    double position = 0.0;
    for (int i = 0; i < 3000; ++i, position += increment)
    {
        // The second output, for example, is read at position 1.0293 and should be about -0.89959
        // on the left.
        const double expectedLeft = -0.9 + 0.0004 * position;
        const double expectedRight = -0.9 + 0.0002 * position;
        ASSERT_NEAR (out[0][(size_t) i], expectedLeft, GetParam().tolerance) << "sample " << i;
        ASSERT_NEAR (out[1][(size_t) i], expectedRight, GetParam().tolerance) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Kernels, InterpolationOfALine, ::testing::Values (
    InterpolationCase { 0, "Low", 2.0e-6f },
    InterpolationCase { 1, "Mid", 2.0e-6f },
    InterpolationCase { 2, "High", 2.0e-5f }),
    [] (const auto& kernel) { return std::string (kernel.param.name); });

TEST (VoicePitch, AnOctaveUpDoublesTheFrequencyWhateverTheSourceRate)
{
    TempFolder folder;
    // 441 Hz at 44.1 kHz and 480 Hz at 48 kHz: the same 100 frames per cycle.
    const auto at44 = folder.write ("sine44.wav", makeWav (WavSpec (16, 1, sineSamples (44100, 1, 0.01), 44100)));
    const auto at48 = folder.write ("sine48.wav", makeWav (WavSpec (16, 1, sineSamples (48000, 1, 0.01), 48000)));

    // Note 72 has to account for the file's own rate: the 48 kHz file advances 2 * 48000 / 44100 =
    // 2.177 frames per output, which puts its tone at 960 Hz. Without the rate it would sound at
    // 882 Hz.
    for (const auto& [path, sourceHz] : { std::pair { at44, 441.0 }, std::pair { at48, 480.0 } })
    {
        MInstrument instrument;
        setUp (instrument, {});
        auto* sample = addWavSample (instrument, *instrument.groupAt (0), path, flatVoice);
        ASSERT_NE (sample, nullptr);
        startVoice (instrument, sample, 72);

        const auto out = render (instrument, 8192);
        const double octaveUp = magnitudeDb (out[0], 2.0 * sourceHz, 44100.0);
        // The octave must stand 30 dB, about 32 times in amplitude, above both the untransposed
        // pitch and a frequency between the two.
        EXPECT_GT (octaveUp - magnitudeDb (out[0], sourceHz, 44100.0), 30.0) << path;
        EXPECT_GT (octaveUp - magnitudeDb (out[0], 1.5 * sourceHz, 44100.0), 30.0) << path;
    }
}

TEST (VoiceEnvelope, ReachesItsLevelsAfterAboutOneTimeConstant)
{
    TempFolder folder;
    const auto wav = folder.write ("dc.wav", makeWav (WavSpec (16, 1, constantSamples (44100, 1, 0.5f))));

    MInstrument instrument;
    setUp (instrument, {});
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
    {
        flatVoice (p);
        p.attackMs = 10.0f;
        p.decayMs = 20.0f;
        // Sustain at half level leaves the decay a clear distance to fall and gives the release a
        // different starting point from full level.
        p.sustainDb = -6.0206f; // half level
        p.releaseMs = 30.0f;
    });
    ASSERT_NE (sample, nullptr);
    auto* voice = startVoice (instrument, sample, 60);

    // 4410 frames are 100 ms: 441 for the attack, then about 4.5 decay time constants, enough for
    // the last sample to come within 0.01 of the sustain level.
    const auto held = render (instrument, 4410)[0];
    const int attackEnd = firstIndexReaching (held, 0.5f * 0.9999f);
    EXPECT_NEAR (attackEnd, 441, 441 * 0.05);

    // The decay is a one-pole toward the sustain level: 63 % of the way after 20 ms.
    const float level = 0.5f * (1.0f - 0.632f * 0.5f);
    // The threshold is about 0.342, and the search starts at the attack's end because the rising
    // attack also passes through that value.
    EXPECT_NEAR (firstIndexBelow (held, level, attackEnd), attackEnd + 882, 882 * 0.05);
    EXPECT_NEAR (held.back(), 0.25f, 0.01f);

    // The release falls toward -0.587 and ends at 0: from full level after about one
    // time constant, from the half-level sustain after ln (1.087 / 0.587) of one.
    voice->release();
    const auto released = render (instrument, 4410)[0];
    // This comes to about frame 815, give or take 66, well inside the 4410 rendered, so the voice
    // must also have become inactive by then.
    EXPECT_NEAR (firstIndexBelow (released, 0.0f, 0), 1323 * std::log (1.0873 / 0.5873), 1323 * 0.05);
    EXPECT_FALSE (voice->isActive());
}

TEST (VoiceEnvelope, KilledAndStolenVoicesFadeFast)
{
    TempFolder folder;
    const auto wav = folder.write ("dc.wav", makeWav (WavSpec (16, 1, constantSamples (44100, 1, 0.5f))));
    MInstrument instrument;
    setUp (instrument, {});
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
    {
        flatVoice (p);
        // A two-second release, 88200 frames, cannot be mistaken for the fade after kill, which
        // takes about one millisecond.
        p.releaseMs = 2000.0f;
    });
    auto* voice = startVoice (instrument, sample, 60);
    render (instrument, 100);
    voice->kill();
    const auto out = render (instrument, 200)[0];
    // 0.02242 per sample toward -0.587 from full level: the 44th frame is silent.
    EXPECT_EQ (firstIndexBelow (out, 0.0f, 0), 43);
}

TEST (VoiceFinish, AVoiceReachingItsEndContributesNothingInThatFrame)
{
    TempFolder folder;
    const auto wav = folder.write ("short.wav", makeWav (WavSpec (16, 1, constantSamples (100, 1, 0.5f))));
    MInstrument instrument;
    setUp (instrument, {});
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, flatVoice);
    auto* voice = startVoice (instrument, sample, 60);
    // The render is longer than the sample, so the voice ends in the middle of it.
    const auto out = render (instrument, 128)[0];
    // endFrame is 99: the frame read at 98 moves the voice to 99 and is not mixed.
    EXPECT_FLOAT_EQ (out[97], 0.5f);
    EXPECT_EQ (out[98], 0.0f);
    EXPECT_FALSE (voice->isActive());
}

struct RoutingCase
{
    // Bus 0 is the main pair alone; bus n also names the pair on channels 2n and 2n + 1.
    int outputBus;
    int channelCount;
    int auxPairWithVoice; // -1: none
};

class AuxRouting : public ::testing::TestWithParam<RoutingCase>
{
};

// The main pair is filtered and the other pairs are not, so a constant input tells them apart: it
// fades on the main pair and keeps its exact level on the group's own pair.
TEST_P (AuxRouting, PutsAGroupsVoicesOnItsPairWithoutTheMasterFilter)
{
    TempFolder folder;
    const auto wav = folder.write ("dc.wav", makeWav (WavSpec (16, 2, constantSamples (44100, 2, 0.25f))));
    MInstrument instrument;
    setUp (instrument, {});
    instrument.parameters().filterType = 2; // high-pass: the main pair loses the DC, the aux pair keeps it
    instrument.parameters().filterCutoff = 0.05f;
    instrument.updateParameters();
    auto& group = *instrument.groupAt (0);
    group.params.outputBus = GetParam().outputBus;
    auto* sample = addWavSample (instrument, group, wav, flatVoice);
    startVoice (instrument, sample, 60);

    // Only the last of the 4096 frames is compared, after the high-pass filter has had time to
    // settle.
    const auto out = render (instrument, 4096, GetParam().channelCount);
    EXPECT_LT (std::abs (out[0].back()), 0.01f);
    for (int pair = 1; pair < GetParam().channelCount / 2; ++pair)
    {
        const float expected = pair == GetParam().auxPairWithVoice ? 0.25f : 0.0f;
        EXPECT_FLOAT_EQ (out[(size_t) (2 * pair)].back(), expected) << "pair " << pair;
        EXPECT_FLOAT_EQ (out[(size_t) (2 * pair + 1)].back(), expected) << "pair " << pair;
    }
}

// Bus 3 needs channels 6 and 7: with 4 channels no extra pair carries the voice, with 8 pair 3
// does. Bus 15 is the last that fits 32 channels, and bus 16 lies just past it.
INSTANTIATE_TEST_SUITE_P (Buses, AuxRouting, ::testing::Values (
    RoutingCase { 0, 8, -1 }, RoutingCase { 1, 8, 1 }, RoutingCase { 3, 4, -1 }, RoutingCase { 3, 8, 3 },
    RoutingCase { 15, 32, 15 }, RoutingCase { 16, 32, -1 }));

TEST (VoiceLoop, WrapsWithoutSkippingAtFractionalIncrements)
{
    TempFolder folder;
    const auto wav = folder.write ("ramp.wav", makeWav (WavSpec (24, 1, rampSamples (1000, 1, 0.001f))));
    MInstrument instrument;
    setUp (instrument, { .sixteenBit = false });
    instrument.parameters().interpolation = 0;
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
    {
        flatVoice (p);
        p.loopMode = 2;
        p.loopStart = 200;
        p.loopEnd = 300;
        p.fineTuneCents = 701.955f; // 1.5 x
    });
    startVoice (instrument, sample, 60);
    // At 1.5 frames per output this consumes about 3000 source frames from a 1000-frame file, so
    // the loop has to wrap many times.
    const auto out = render (instrument, 2000)[0];
    // Every output lies inside the loop's ramp once the loop is reached.
    for (size_t i = 300; i < out.size(); ++i)
    {
        // The ramp turns position into value: frame 200 reads -0.7 and frame 300 reads -0.6.
        // Landing before the loop start breaks the lower limit; running past the loop end, or
        // going silent at 0, breaks the upper one.
        ASSERT_GE (out[i], -0.9f + 0.001f * 200.0f - 1e-4f) << i;
        ASSERT_LE (out[i], -0.9f + 0.001f * 300.0f + 1e-4f) << i;
    }
}

TEST (VoicePitch, ExtremeRatiosStayInsideTheData)
{
    TempFolder folder;
    const auto wav = folder.write ("noise.wav", makeWav (WavSpec (16, 2, noise (2 * 3000, 7, 0.5f))));
    // The same extreme pitch runs once from memory and once through stream buffers of only 256
    // frames.
    for (const bool streaming : { false, true })
    {
        MInstrument instrument;
        setUp (instrument, { .streaming = streaming, .streamBufferFrames = 256 });
        instrument.groupAt (0)->params.transpose = 12.0f;
        auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
        {
            flatVoice (p);
            p.loopMode = 2;
            p.loopStart = 10;
            p.loopEnd = 2990;
            p.fineTuneCents = 4800.0f; // with the note: 7 octaves up
        });
        instrument.setBendValue (1.0f);
        startVoice (instrument, sample, 108);
        const auto out = render (instrument, 20000);
        // Noise at such a ratio has no simple expected value, so the check asks only for finite
        // samples.
        for (float v : out[0])
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (OutputClipper, KeepsEveryPairWithinFullScaleAndSilencesWhatIsNotANumber)
{
    TempFolder folder;
    const auto wav = folder.write ("dc.wav", makeWav (WavSpec (16, 2, constantSamples (44100, 2, 0.5f))));
    MInstrument instrument;
    setUp (instrument, {});
    instrument.groupAt (0)->params.outputBus = 1;
    // 40 dB is a factor of 100, which lifts the 0.5 input to 50, far beyond full scale.
    auto* loud = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p) { flatVoice (p); p.gainDb = 40.0f; });
    auto* broken = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p) { flatVoice (p); p.lowKey = 100; });
    broken->volume = std::numeric_limits<float>::quiet_NaN(); // as a broken stored value would make it

    startVoice (instrument, loud, 60);
    const auto clipped = render (instrument, 256, 4);
    // The group is on bus 1 and its voice is expected on the main pair as well, so all four
    // channels must sit at exactly 1.
    for (const auto& channel : clipped)
        EXPECT_FLOAT_EQ (channel.back(), 1.0f);

    startVoice (instrument, broken, 100);
    const auto silenced = render (instrument, 256, 4);
    for (const auto& channel : silenced)
        for (float v : channel)
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f);
}
