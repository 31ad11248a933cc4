// The demo instruments built with the project: they hold what they claim, their
// loops are seamless, and notes across the keyboard sound at their pitch.
#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"
#include "engine/MSample.h"
#include "sound/MSoundFile.h"
#include "support/EngineFixture.h"

#include "QseSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

namespace
{
// QSP_DEMO_INSTRUMENT has to expand to the path of the demo instrument. The music box is looked up
// in the same folder, so both files must be put in one place.
const std::string demoPath = QSP_DEMO_INSTRUMENT;
const std::string musicBoxPath = (std::filesystem::path (QSP_DEMO_INSTRUMENT).parent_path() / "DemoMusicBox.qse").string();

// Indices for groupAt. The first test pins this order by checking the name found at each index.
constexpr int sustainGroup = 0, shortGroup = 1, keyOffGroup = 2;
// Both switches lie below 28, the lowest key the tests expect to sound, so sending one starts no
// voice.
constexpr int sustainSwitch = 24, shortSwitch = 26;
// One velocity inside each layer; the layer test checks that the two reach different samples.
constexpr int softVelocity = 60, hardVelocity = 115;
// Rendering and analysis share this rate. If the two differed, each measured pitch would be off by
// their ratio.
constexpr float rate = 44100.0f;

// Gives each caller a fresh instrument, so no ringing voice, key switch or round robin position
// carries over from another one. A failed load is recorded with EXPECT, because ASSERT cannot be
// used in a function that returns a value, and the test then goes on with whatever was loaded.
std::unique_ptr<MInstrument> loadDemo (const std::string& path = demoPath)
{
    auto instrument = std::make_unique<MInstrument>();
    EXPECT_TRUE (instrument->load (path)) << path;
    instrument->setSampleRate (rate);
    instrument->setOffline (true);
    return instrument;
}

// Copies the pointers out of the group's cell for this key and velocity, not the samples, so the
// result must not outlive the instrument. A cell without samples gives an empty vector.
std::vector<const MSample*> samplesOf (const MGroup& group, int note, int velocity)
{
    const auto cell = group.cell (note, velocity);
    return { cell.entries, cell.entries + cell.count };
}

/** The samples of voices started by the note-on just sent, after a short block. */
std::vector<const MSample*> play (MInstrument& instrument, int note, int velocity)
{
    // Voices that already sound are remembered by address and left out of the result. A voice that
    // was active and is taken over by the new note is therefore not reported, so callers should
    // leave voices free.
    std::set<const MVoice*> before;
    for (const auto* voice : testAccess (instrument).voiceTable())
        if (voice->isActive())
            before.insert (voice);
    // The event waits until the next block is rendered. 64 frames are enough to start the voice
    // and short enough that it is still active when the table is read.
    instrument.addEvent (0x90, 0, note, velocity, 0);
    qsptest::render (instrument, 64);
    std::vector<const MSample*> started;
    for (const auto* voice : testAccess (instrument).voiceTable())
        if (voice->isActive() && before.count (voice) == 0)
            started.push_back (voice->sample());
    return started;
}

/** Power of x at hz, by Goertzel's recurrence. */
double powerAt (const std::vector<float>& x, double hz)
{
    // The one coefficient the recurrence needs for this frequency. At a quarter of the rate the
    // cosine is 0, so k is 0 and each step reduces to v - s2.
    const double k = 2.0 * std::cos (2.0 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (const float v : x)
    {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude follows from the last two states without complex numbers. It is not
    // divided by the length and grows with it, so compare powers only between inputs of equal
    // length.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Equal temperament around note 69 at 440 Hz: 81 gives 880 and 57 gives 220. Fractions are
// allowed, which lets pitchOf step in cents.
double frequencyOf (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

/** A rough pitch as a fractional MIDI note, from the first lag (for notes 28 to
    108) whose normalised autocorrelation comes near the strongest one; later peaks
    only repeat the period. Strong inharmonic partials pull it by some cents. */
double roughPitchOf (const std::vector<float>& x)
{
    // The highest note has the shortest period: 44100 / 4186 Hz gives lag 10, and 44100 / 41.2 Hz
    // gives 1070, plus one to cover the truncated fraction.
    const int minLag = (int) (rate / frequencyOf (108.0)), maxLag = (int) (rate / frequencyOf (28.0)) + 1;
    // Each lag is compared over the same n frames, and the furthest read, at n - 1 + maxLag + 1,
    // is the last frame of x. The input must be longer than 1072 frames, because the unsigned
    // subtraction would wrap for a shorter one.
    const size_t n = x.size() - (size_t) maxLag - 1;
    // Has room for one lag beyond maxLag, and the loop also starts one below minLag, because the
    // peak test looks at both neighbours.
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < n; ++i)
        {
            xy += (double) x[i] * x[i + (size_t) lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        // Dividing by the energy of both stretches keeps a decaying note from favouring short
        // lags. The tiny term turns silence into 0 instead of 0 / 0.
        r[(size_t) lag] = xy / std::sqrt (xx * yy + 1e-30);
    }

    const double strongest = *std::max_element (r.begin() + minLag, r.begin() + maxLag + 1);
    // A tone with a period of 100 frames also peaks at 200 and 300, perhaps slightly higher.
    // Taking the first local peak within 90% of the strongest avoids answering an octave or more
    // too low.
    for (size_t lag = (size_t) minLag; lag <= (size_t) maxLag; ++lag)
        if (r[lag] >= 0.9 * strongest && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
        {
            // Fits a parabola through the peak and its neighbours to find the top between whole
            // lags. Values 0.8, 1.0, 0.9 give a curvature of -0.3 and a shift of 0.17. This
            // matters for high notes: near note 96 the lag is about 21, and one whole lag is some
            // 80 cents, more than pitchOf searches to either side.
            const double curvature = r[lag - 1] - 2.0 * r[lag] + r[lag + 1];
            const double shift = curvature < 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / curvature : 0.0;
            return 69.0 + 12.0 * std::log2 (rate / ((double) lag + shift) / 440.0);
        }
    return 0.0;
}

/** The pitch as a fractional MIDI note: the spectral peak of the fundamental, to
    the cent, within 60 cents of the rough pitch. */
double pitchOf (std::vector<float> x)
{
    // Must come before the window is applied, since the taper changes x in place. The Hann window
    // then fades both ends, so that leakage from strong partials does not move the spectral peak.
    const double rough = roughPitchOf (x);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= (float) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (double) i / (double) (x.size() - 1)));
    // Tries 121 frequencies one cent apart: a rough pitch of 60.3 is searched from 59.7 to 60.9.
    // If no power is above zero, the rough pitch stands.
    double best = rough, bestPower = 0;
    for (int cents = -60; cents <= 60; ++cents)
        if (const double power = powerAt (x, frequencyOf (rough + cents / 100.0)); power > bestPower)
        {
            bestPower = power;
            best = rough + cents / 100.0;
        }
    return best;
}

// An empty input divides 0 by 0, and the resulting NaN fails the tests' greater-than checks.
double rmsOf (const std::vector<float>& x)
{
    double sum = 0;
    for (const float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

/** Energy of the harmonics 6 to 12 against the first two: how bright a tone is. */
double brightnessOf (const std::vector<float>& x, double f0)
{
    // As a ratio within one segment, the result does not depend on loudness or length. Harmonics
    // at or above half the rate are skipped because they would alias; at note 72 the twelfth is
    // about 6279 Hz, so none is lost there.
    double high = 0, low = powerAt (x, f0) + powerAt (x, 2 * f0);
    for (int h = 6; h <= 12 && h * f0 < rate / 2; ++h)
        high += powerAt (x, h * f0);
    return high / low;
}

// Takes frames from the first time up to but not including the second. x must last until
// toSeconds; the truncation matches the tests' render lengths, so a segment may end exactly where
// the rendering does.
std::vector<float> segment (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    return { x.begin() + (std::ptrdiff_t) (fromSeconds * rate), x.begin() + (std::ptrdiff_t) (toSeconds * rate) };
}
} // namespace

TEST (DemoInstrument, HoldsItsArticulationsKeySwitchesAndReleaseTrigger)
{
    const auto demo = loadDemo();
    ASSERT_EQ (demo->groupCount(), 3);
    EXPECT_EQ (demo->name(), "Demo Electric Piano");
    EXPECT_EQ (demo->parameters().diskStreaming, 1);

    // What one group must hold right after loading, before any key switch is sent. switchNote is
    // compared only where activation is 2, so the 0 in the last row is just a filler.
    struct Expected
    {
        const char* name;
        int activation, switchNote, releaseTrigger;
        bool activeAfterLoad;
    };
    const Expected expected[] = {
        { "Keys Sustain", 2, sustainSwitch, 0, true },
        { "Keys Short", 2, shortSwitch, 0, false },
        { "Key Off Noise", 0, 0, 1, true },
    };
    for (int g = 0; g < 3; ++g)
    {
        SCOPED_TRACE (expected[g].name);
        const auto& group = *demo->groupAt (g);
        EXPECT_EQ (group.name, expected[g].name);
        EXPECT_EQ (group.params.activation, expected[g].activation);
        if (expected[g].activation == 2)
            EXPECT_EQ (group.params.switchNote, expected[g].switchNote);
        EXPECT_EQ (group.params.releaseTrigger, expected[g].releaseTrigger);
        EXPECT_EQ (demo->isGroupActive (&group), expected[g].activeAfterLoad);
    }
}

TEST (DemoInstrument, EveryPlayedKeyHasTwoVelocityLayersOfTwoRoundRobins)
{
    const auto demo = loadDemo();
    const auto& sustain = *demo->groupAt (sustainGroup);
    const auto& shortNotes = *demo->groupAt (shortGroup);
    EXPECT_EQ (sustain.params.selection, 1);

    // Covers the 76 keys from 28 to 103. The size checks are ASSERTs because the entries are
    // indexed right after them.
    for (int note = 28; note <= 103; ++note)
    {
        SCOPED_TRACE (note);
        const auto soft = samplesOf (sustain, note, softVelocity);
        const auto hard = samplesOf (sustain, note, hardVelocity);
        ASSERT_EQ (soft.size(), 2u);
        ASSERT_EQ (hard.size(), 2u);
        EXPECT_NE (soft[0]->params.fineTuneCents, soft[1]->params.fineTuneCents) << "round robins are detuned apart";
        for (const auto* s : hard)
            EXPECT_TRUE (s != soft[0] && s != soft[1]) << "the layers hold different samples";
        // From 36 to 96 a sample is shifted by at most one semitone. The keys outside borrow from
        // further away: note 28 may use root 36, 8 semitones up.
        EXPECT_LE (std::abs (soft[0]->params.rootKey - note), note < 36 || note > 96 ? 8 : 1);
        EXPECT_EQ (samplesOf (shortNotes, note, hardVelocity).size(), 2u);
        EXPECT_FALSE (samplesOf (*demo->groupAt (keyOffGroup), note, 64).empty());
    }
    for (const int keySwitch : { sustainSwitch, shortSwitch })
        for (int g = 0; g < 3; ++g)
            EXPECT_TRUE (samplesOf (*demo->groupAt (g), keySwitch, 100).empty()) << "key switches play nothing";
}

TEST (DemoInstrument, SustainedSamplesStreamAndLoopSeamlesslyThroughTheirCrossfade)
{
    const auto demo = loadDemo();
    const auto& sustain = *demo->groupAt (sustainGroup);
    // With roots at most one semitone away, a root serves three keys, so the 61 keys from 36 to 96
    // need at least 21 roots. Two layers of two round robins make that 84 samples.
    ASSERT_EQ (sustain.sampleCount(), 21 * 2 * 2);

    constexpr int crossfadeFrames = 4800, wrapFrames = 32;
    for (int i = 0; i < sustain.sampleCount(); ++i)
    {
        auto& sample = *sustain.sampleAt (i);
        const auto& p = sample.params;
        SCOPED_TRACE (sample.sound->getPath());
        ASSERT_TRUE (sample.loaded);
        EXPECT_TRUE (sample.streaming);
        EXPECT_EQ (p.loopMode, 2);
        EXPECT_EQ (p.loopCrossfade, 1);
        EXPECT_GT (sample.sound->getNumFrames(), 2 * demo->parameters().streamBufferFrames) << "long enough to stream";
        // The read before the loop start begins 4800 frames ahead of it, so an earlier loop start
        // would mean a negative seek. The next check does the same for the 32 frames read past the
        // loop end.
        ASSERT_GE (p.loopStart, (uint64_t) crossfadeFrames);
        ASSERT_GE (p.endFrame, p.loopEnd + wrapFrames);

        // The crossfade blends the frames before the loop end with those before the
        // loop start, and the wrap jumps from one to the other: both must match.
        const int frames = crossfadeFrames + wrapFrames;
        // Two interleaved channels: 4832 frames fill 9664 floats.
        std::vector<float> beforeEnd ((size_t) frames * 2), beforeStart ((size_t) frames * 2);
        sample.sound->reopen();
        sample.sound->seekToFrame ((int64_t) p.loopEnd - crossfadeFrames);
        ASSERT_EQ (sample.sound->readFramesFloat (beforeEnd.data(), frames), frames);
        sample.sound->seekToFrame ((int64_t) p.loopStart - crossfadeFrames);
        ASSERT_EQ (sample.sound->readFramesFloat (beforeStart.data(), frames), frames);
        sample.sound->close();

        // Equal indices lie at the same distance from their loop point, so the worst difference is
        // the largest step a listener could meet. The limit is two steps of 16-bit audio, which
        // leaves room for rounding.
        float worst = 0.0f;
        for (size_t v = 0; v < beforeEnd.size(); ++v)
            worst = std::max (worst, std::abs (beforeEnd[v] - beforeStart[v]));
        EXPECT_LE (worst, 2.0f / 32768.0f);
    }
}

TEST (DemoInstrument, NotesAcrossTheKeyboardSoundAtTheirPitch)
{
    // Roots and notes between them, over five octaves; measured after the preload,
    // so the streamed part plays too.
    for (const int note : { 36, 41, 48, 55, 60, 64, 72, 77, 84, 90, 96 })
        for (const int velocity : { softVelocity, hardVelocity })
        {
            SCOPED_TRACE (testing::Message() << "note " << note << " velocity " << velocity);
            const auto demo = loadDemo();
            demo->addEvent (0x90, 0, note, velocity, 0);
            const auto out = qsptest::render (*demo, (int) (0.9 * rate));

            // Skips the attack and measures 0.4 s of the held tone, 17640 frames. Both channels
            // must be audible, but the pitch is taken from the left one, to within 20 cents.
            const auto held = segment (out[0], 0.5, 0.9);
            EXPECT_GT (rmsOf (held), 0.002);
            EXPECT_GT (rmsOf (segment (out[1], 0.5, 0.9)), 0.002);
            EXPECT_NEAR (pitchOf (held), note, 0.2);
        }
}

TEST (DemoInstrument, HarderNotesAreBrighter)
{
    for (const int note : { 48, 72 })
    {
        SCOPED_TRACE (note);
        double brightness[2] {};
        for (int layer = 0; layer < 2; ++layer)
        {
            const auto demo = loadDemo();
            demo->addEvent (0x90, 0, note, layer == 0 ? softVelocity : hardVelocity, 0);
            // Both layers are measured over the same stretch and from fresh instruments, so the
            // soft note cannot ring into the hard one.
            brightness[layer] = brightnessOf (segment (qsptest::render (*demo, (int) (0.4 * rate))[0], 0.05, 0.35), frequencyOf (note));
        }
        EXPECT_GT (brightness[1], 4.0 * brightness[0]);
    }
}

TEST (DemoInstrument, RepeatedNotesAlternateTheirRoundRobins)
{
    const auto demo = loadDemo();
    std::vector<const MSample*> played;
    for (int i = 0; i < 4; ++i)
    {
        const auto started = play (*demo, 60, hardVelocity);
        ASSERT_EQ (started.size(), 1u);
        played.push_back (started[0]);
        // The release gets a block of its own. Sent together with the next note-on, its key-off
        // noise would start in the block that play watches and be counted as a second voice.
        demo->addEvent (0x80, 0, 60, 0, 0);
        qsptest::render (*demo, 64);
    }
    EXPECT_NE (played[0], played[1]);
    EXPECT_EQ (played[0], played[2]);
    EXPECT_EQ (played[1], played[3]);
}

TEST (DemoInstrument, KeySwitchesSelectTheShortOrSustainedArticulation)
{
    const auto demo = loadDemo();
    const auto* sustain = demo->groupAt (sustainGroup);
    const auto* shortNotes = demo->groupAt (shortGroup);

    // A key switch starts no voice but changes which articulation is active, and it stays so for
    // later notes. The key-off group has no switch and remains active throughout.
    EXPECT_TRUE (play (*demo, shortSwitch, 100).empty());
    EXPECT_TRUE (demo->isGroupActive (shortNotes));
    EXPECT_FALSE (demo->isGroupActive (sustain));
    EXPECT_TRUE (demo->isGroupActive (demo->groupAt (keyOffGroup)));
    auto started = play (*demo, 60, 100);
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0]->group, shortNotes);
    EXPECT_EQ (started[0]->params.loopMode, 0);

    EXPECT_TRUE (play (*demo, sustainSwitch, 100).empty());
    started = play (*demo, 62, 100);
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0]->group, sustain);
}

TEST (DemoInstrument, ReleasingAKeyPlaysItsKeyOffNoise)
{
    const auto demo = loadDemo();
    ASSERT_EQ (play (*demo, 60, 100).size(), 1u);
    // Holds the key for a tenth of a second before letting go.
    qsptest::render (*demo, 4410);

    demo->addEvent (0x80, 0, 60, 0, 0);
    qsptest::render (*demo, 64);
    // The released note may still be fading, so voices are picked by group instead of being
    // counted as a whole.
    std::vector<const MSample*> keyOff;
    for (const auto* voice : testAccess (*demo).voiceTable())
        if (voice->isActive() && voice->sample()->group == demo->groupAt (keyOffGroup))
            keyOff.push_back (voice->sample());
    ASSERT_EQ (keyOff.size(), 1u);
    EXPECT_LE (keyOff[0]->params.lowKey, 60);
    EXPECT_GE (keyOff[0]->params.highKey, 60);
}

TEST (DemoInstrument, EverySampleFileIsBesideTheInstrumentAndLoads)
{
    const auto inspection = qse::inspectInstrument (demoPath);
    ASSERT_TRUE (inspection.complete()) << inspection.error;
    EXPECT_FALSE (inspection.embedded);
    const auto demo = loadDemo();
    const auto folder = std::filesystem::path (demoPath).parent_path();
    for (size_t g = 0; g < inspection.groups.size(); ++g)
    {
        for (const auto& sample : inspection.groups[g].samples)
        {
            EXPECT_TRUE (sample.problem.empty()) << sample.name << ": " << sample.problem;
            EXPECT_TRUE (std::filesystem::path (sample.name).is_relative()) << sample.name;
            // Going up twice from folder/sub/file must reach the instrument's folder, so samples
            // sit exactly one folder below it. Together with relative names, this lets the whole
            // folder be moved.
            EXPECT_EQ (std::filesystem::path (sample.path).parent_path().parent_path(), folder) << sample.path;
        }
        EXPECT_EQ (demo->groupAt ((int) g)->sampleCount(), (int) inspection.groups[g].samples.size());
    }
}

TEST (DemoMusicBox, EmbedsItsSamplesAndItsShimmerGroupSharesTheirRecords)
{
    const auto inspection = qse::inspectInstrument (musicBoxPath);
    ASSERT_TRUE (inspection.complete()) << inspection.error;
    EXPECT_TRUE (inspection.embedded);
    ASSERT_EQ (inspection.groups.size(), 2u);
    ASSERT_EQ (inspection.groups[0].samples.size(), inspection.groups[1].samples.size());
    for (size_t i = 0; i < inspection.groups[0].samples.size(); ++i)
    {
        EXPECT_FALSE (inspection.groups[0].samples[i].sharesRecord);
        EXPECT_TRUE (inspection.groups[1].samples[i].sharesRecord);
        // Equal offsets mean that the second group points at the audio stored for the first
        // instead of holding a copy.
        EXPECT_EQ (inspection.groups[1].samples[i].recordOffset, inspection.groups[0].samples[i].recordOffset);
    }

    for (const int note : { 48, 72 })
    {
        SCOPED_TRACE (note);
        const auto box = loadDemo (musicBoxPath);
        EXPECT_EQ (box->parameters().diskStreaming, 0);
        const auto started = play (*box, note, 100);
        EXPECT_EQ (started.size(), 2u) << "the tooth and its octave shimmer";
        // Continues the note that play started, so time 0 here is 64 frames into it. The shimmer
        // an octave up repeats twice in each period of the tooth, which leaves the period, and so
        // the expected pitch, unchanged.
        const auto out = qsptest::render (*box, (int) (0.3 * rate));
        EXPECT_GT (rmsOf (segment (out[0], 0.05, 0.3)), 0.01);
        EXPECT_NEAR (pitchOf (segment (out[0], 0.05, 0.3)), note, 0.2);
    }
}
