// Libraries nobody here wrote, as Debian installs them: every Hydrogen kit of
// hydrogen-drumkits imports and each instrument sounds on its key; presets of
// fluid-soundfont-gm play at FluidSynth's pitch and onsets and loop without clicks.
#include "ImportRig.h"

#include "support/TempFolder.h"

#include "QseSummary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace qsptest;

namespace
{
// Fixed paths where the Debian packages put their files; the tests fail with an install hint when
// those are absent, they do not skip.
const std::filesystem::path hydrogenKits = "/usr/share/hydrogen/data/drumkits";
const std::string fluidFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int rate = 44100;
constexpr double silent = 1.0e-3; // -60 dBFS

// A missing folder gives an empty list, so the caller can fail with its hint; a directory_iterator
// on a missing path would throw before that.
std::vector<std::filesystem::path> kitFolders()
{
    std::vector<std::filesystem::path> kits;
    if (std::filesystem::is_directory (hydrogenKits))
        for (const auto& entry : std::filesystem::directory_iterator (hydrogenKits))
            if (std::filesystem::exists (entry.path() / "drumkit.xml"))
                kits.push_back (entry.path());
    // Directory order is unspecified, and sorting makes runs comparable.
    std::sort (kits.begin(), kits.end());
    return kits;
}
} // namespace

TEST (RealLibraries, EveryHydrogenKitImportsAndEachInstrumentSoundsOnItsKey)
{
    const auto kits = kitFolders();
    // Without this floor a machine that has no kits would pass the loop below with nothing tested.
    ASSERT_GE (kits.size(), 14u) << "install hydrogen-drumkits (scripts/install-deps)";
    TempFolder folder;
    for (const auto& kit : kits)
    {
        SCOPED_TRACE (kit.filename().string());
        const auto out = folder.pathOf (kit.filename().string() + ".qse");
        const auto run = runTool ({ "import", kit.string(), out });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto report = qse::inspectInstrument (out);
        ASSERT_TRUE (report.complete()) << report.error;
        ASSERT_FALSE (report.groups.empty());
        std::vector<int> keys;
        for (const auto& group : report.groups)
        {
            // Each drum must occupy a single key, which also lets the rendering below find it by
            // lowKey alone.
            EXPECT_EQ (group.params.lowKey, group.params.highKey) << group.name;
            // Counted before this group's key is added, so it is compared with earlier groups
            // only. Two drums on one key would sound together and hide a silent one.
            EXPECT_EQ (std::count (keys.begin(), keys.end(), group.params.lowKey), 0) << group.name << " shares a key";
            // keys runs parallel to report.groups; the messages after rendering use one index for
            // both.
            keys.push_back (group.params.lowKey);
            for (const auto& sample : group.samples)
                EXPECT_EQ (sample.problem, "") << sample.name;
        }

        // Loud enough to reach the top layer; a kit's softest layers may be quiet.
        const auto peaks = peaksOfKeys (out, keys, 127, 6000);
        // Guards the indexing below, which takes one peak for each key in the same order.
        ASSERT_EQ (peaks.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_GT (peaks[i], silent) << report.groups[i].name << " on key " << keys[i];
    }
}

namespace
{
/** A format-0 MIDI file: one note from startSeconds for holdSeconds, at 120 bpm. */
std::vector<std::uint8_t> oneNoteMidi (int channel, int note, int velocity, double startSeconds, double holdSeconds)
{
    constexpr int ticksPerQuarter = 480;
    // At 120 bpm a second holds two quarters, so 960 ticks: 0.5 s becomes 480. The file carries no
    // tempo event, because 120 is what MIDI assumes without one.
    const auto ticks = [] (double seconds) { return (std::uint32_t) std::lround (seconds * ticksPerQuarter * 2.0); };
    // MIDI's variable-length numbers hold seven bits a byte, highest group first, with the top bit
    // set on all but the last. The groups are collected from the low end and written out
    // backwards: 480 is 3 * 128 + 96 and becomes 83 60.
    const auto variable = [] (std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        // Five groups of seven bits are enough for any 32-bit value.
        std::uint8_t bytes[5];
        int count = 0;
        // The loop runs at least once, so a delay of zero still writes its one byte.
        do
            bytes[count++] = (std::uint8_t) (value & 0x7F);
        while ((value >>= 7) != 0);
        while (count-- > 0)
            out.push_back ((std::uint8_t) (bytes[count] | (count > 0 ? 0x80 : 0)));
    };
    std::vector<std::uint8_t> track;
    variable (track, ticks (startSeconds));
    track.insert (track.end(), { (std::uint8_t) (0x90 | channel), (std::uint8_t) note, (std::uint8_t) velocity });
    variable (track, ticks (holdSeconds));
    track.insert (track.end(), { (std::uint8_t) (0x80 | channel), (std::uint8_t) note, 0 });
    // The end of the track comes a second after the release.
    variable (track, ticks (1.0));
    track.insert (track.end(), { 0xFF, 0x2F, 0x00 });

    // The header chunk is 14 bytes and the track's id 4, so the track length sits at offset 18 and
    // its events begin at 22. fluidRender relies on both numbers when it inserts an event.
    std::vector<std::uint8_t> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, ticksPerQuarter >> 8, ticksPerQuarter & 0xFF,
                                     'M', 'T', 'r', 'k' };
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back ((std::uint8_t) (track.size() >> shift));
    file.insert (file.end(), track.begin(), track.end());
    return file;
}

/** FluidSynth's rendering of the note (reverb and chorus off), left channel. */
std::vector<float> fluidRender (const TempFolder& folder, int bank, int program, int note, int velocity, double start,
                                double hold)
{
    // Bank 128 is the percussion bank, reached through MIDI channel 10, which is 9 when counted
    // from zero. The program argument is not sent in that case.
    const int channel = bank == 128 ? 9 : 0;
    auto midi = oneNoteMidi (channel, note, velocity, start, hold);
    if (bank != 128)
    {
        // A program change ahead of the note, in the same track.
        auto& track = midi;
        // The leading zero is the delay, so the change takes effect at the very start and the
        // note's own delay after it stays right.
        const std::vector<std::uint8_t> change { 0x00, (std::uint8_t) (0xC0 | channel), (std::uint8_t) program };
        track.insert (track.begin() + 22, change.begin(), change.end());
        // Measured after the insertion; the old length would make a reader stop three bytes short
        // of the track's end.
        const auto length = (std::uint32_t) (track.size() - 22);
        for (int i = 0; i < 4; ++i)
            track[18 + (std::size_t) i] = (std::uint8_t) (length >> (24 - 8 * i));
    }
    const auto midiPath = folder.write ("note.mid", midi);
    const auto wavPath = folder.pathOf ("fluid.wav");
    // All notes render to one path. If FluidSynth fails, the previous note's file must not be
    // taken for this one's.
    std::filesystem::remove (wavPath);

    juce::ChildProcess fluid;
    // Reverb and chorus are off and the gain is fixed, so that the dry voice is compared. The rate
    // matches our own rendering, and the block of 64 frames is the one the onset check allows for.
    const juce::StringArray command { "fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "1", "-r", juce::String (rate),
                                      "-z", "64", "-O", "float", "-F", juce::String (wavPath), juce::String (fluidFont),
                                      juce::String (midiPath) };
    // Failure to start or to read the result gives an empty vector, which the caller's size check
    // turns into a message.
    if (! fluid.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    // Reads until the program closes its output. Waiting first could stall both sides once the
    // pipe is full.
    fluid.readAllProcessOutput();
    fluid.waitForProcessToFinish (60'000);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (wavPath)));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** The first frame whose level reaches a fiftieth of the peak. */
std::int64_t onsetOf (const std::vector<float>& samples)
{
    // Relative to the peak, so two renderings of different loudness can be compared.
    const float threshold = 0.02f * peakOf (samples);
    // In pure silence the threshold is 0 and the first frame would reach it; the second condition
    // turns that into -1.
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) >= threshold && threshold > 0)
            return (std::int64_t) i;
    return -1;
}

/** The fundamental near the expected frequency, by normalised autocorrelation with
    a parabola through the best lag. */
double frequencyOf (const std::vector<float>& samples, std::size_t from, std::size_t length, double expected)
{
    const auto lagOf = [&] (double hz) { return (int) std::lround (rate / hz); };
    // 30 % to either side leaves out the octaves, which autocorrelation easily confuses with the
    // fundamental. For 440 Hz the lags run from 77 to 130 frames around 100.
    const int shortest = lagOf (expected * 1.3), longest = lagOf (expected / 1.3);
    // Too few frames give 0, which callers must check for. The two extra frames cover the lag one
    // past the longest.
    if (from + length + (std::size_t) longest + 2 > samples.size())
        return 0;
    std::vector<double> score ((std::size_t) longest + 2, 0.0);
    // One lag further on each side, so that the best one has neighbours for the parabola even at
    // the edge.
    for (int lag = shortest - 1; lag <= longest + 1; ++lag)
    {
        double product = 0, energyA = 0, energyB = 0;
        for (std::size_t i = from; i < from + length; ++i)
        {
            product += (double) samples[i] * samples[i + (std::size_t) lag];
            energyA += (double) samples[i] * samples[i];
            energyB += (double) samples[i + (std::size_t) lag] * samples[i + (std::size_t) lag];
        }
        // Dividing by both energies keeps a decaying note from favouring short lags; the tiny
        // constant avoids dividing by zero in silence.
        score[(std::size_t) lag] = product / std::sqrt (energyA * energyB + 1e-30);
    }
    int best = shortest;
    for (int lag = shortest; lag <= longest; ++lag)
        if (score[(std::size_t) lag] > score[(std::size_t) best])
            best = lag;
    const double a = score[(std::size_t) best - 1], b = score[(std::size_t) best], c = score[(std::size_t) best + 1];
    // The offset of the parabola's top from the best lag. With a = 0.90, b = 1.00 and c = 0.96 it
    // is -0.03 / -0.14 = 0.21, towards the higher neighbour. A whole frame at lag 100 is about 17
    // cents, so without this step the caller's limit of 5 could not be tested.
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    return rate / (best + shift);
}

/** The largest second difference, where a click shows as a spike. */
double roughestStep (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double worst = 0;
    // Needs two earlier frames, hence the start at 2; an end beyond the data is cut back.
    for (std::size_t i = std::max<std::size_t> (from, 2); i < std::min (to, samples.size()); ++i)
        worst = std::max (worst, (double) std::abs (samples[i] - 2 * samples[i - 1] + samples[i - 2]));
    return worst;
}

struct PresetCase
{
    const char* name;
    const char* preset; // as --preset takes it
    // What FluidSynth is asked for; it must name the same preset as the text above, or two
    // different sounds are compared.
    int bank, program;
    std::vector<int> notes;
    bool pitched;
    double holdSeconds; // long enough to run through the loops of pitched sounds
};
} // namespace

TEST (RealLibraries, FluidPresetsPlayAtFluidSynthsPitchAndOnsetAndLoopWithoutClicks)
{
    ASSERT_TRUE (std::filesystem::exists (fluidFont)) << "install fluid-soundfont-gm (scripts/install-deps)";
    const PresetCase cases[] = {
        { "acoustic grand piano", "0", 0, 0, { 48, 60, 72 }, true, 6.0 },
        { "string ensemble", "Strings", 0, 48, { 55, 67 }, true, 6.0 },
        { "standard drum kit", "128:0", 128, 0, { 36, 38, 42, 49 }, false, 0.5 },
    };
    // Notes start at frame 0; FluidSynth starts a note in the block after its event's.
    constexpr double start = 0.0;
    constexpr int startFrame = 0;
    constexpr int fluidBlock = 64;
    TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = folder.pathOf (std::string (c.name) + ".qse");
        const auto run = runTool ({ "import", fluidFont, out, "--preset", c.preset });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        for (const int note : c.notes)
        {
            SCOPED_TRACE ("note " + std::to_string (note));
            const int holdFrames = (int) (c.holdSeconds * rate);
            // Half a second beyond the release is rendered as well.
            const int frames = startFrame + holdFrames + rate / 2;
            const auto ours = renderNote (out, note, 100, frames, holdFrames, startFrame);
            ASSERT_TRUE (ours.loaded);
            const auto theirs = fluidRender (folder, c.bank, c.program, note, 100, start, c.holdSeconds);
            // An empty vector from a failed rendering ends here, before its onset or pitch is
            // looked at.
            ASSERT_GT (theirs.size(), (std::size_t) frames / 2) << "fluidsynth did not render";
            ASSERT_GT (peakOf (ours.left), silent);

            // Their onset is moved one block earlier to undo FluidSynth's delay, and one block
            // either way is allowed: 64 frames, about 1.5 ms.
            EXPECT_NEAR ((double) onsetOf (ours.left), (double) (onsetOf (theirs) - fluidBlock), (double) fluidBlock);
            // Drums have no steady fundamental and are not held through loops, so the onset is all
            // that is compared.
            if (! c.pitched)
                continue;

            // Equal temperament from A at key 69: key 60 gives 261.6 Hz. It only centres the
            // search; the verdict compares the two renderings with each other.
            const double expected = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            const auto window = (std::size_t) (0.25 * rate);
            // Begins 0.3 s in, past the attack, and listens for a quarter of a second.
            const auto from = (std::size_t) (0.3 * rate);
            const double ourPitch = frequencyOf (ours.left, from, window, expected);
            const double theirPitch = frequencyOf (theirs, from, window, expected);
            ASSERT_GT (ourPitch, 0);
            ASSERT_GT (theirPitch, 0);
            // 1200 cents make an octave; 5 cents at 440 Hz are about 1.3 Hz.
            EXPECT_NEAR (1200.0 * std::log2 (ourPitch / theirPitch), 0.0, 5.0) << ourPitch << " Hz against " << theirPitch << " Hz";

            // Held through its loops: no step rougher than FluidSynth's own playing of them.
            const auto held = (std::size_t) (0.2 * rate);
            const auto released = (std::size_t) holdFrames;
            const double ourRoughest = roughestStep (ours.left, held, released);
            const double theirRoughest = roughestStep (theirs, held, released);
            // The sound's own sharp edges appear in both renderings, so theirs sets the scale. The
            // small constant keeps a very smooth sound from failing on rounding noise.
            EXPECT_LT (ourRoughest, 2.0 * theirRoughest + 1.0e-3) << "a click while looping";
        }
    }
}
