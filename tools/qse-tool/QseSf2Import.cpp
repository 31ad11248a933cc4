/*
 * Turns the presets of a SoundFont into instrument entries and hands them back with the path each
 * belongs at; no instrument file is written here. importSf2 opens the font, picks the presets and
 * passes them one at a time to a single PresetBuilder. The builder flattens a preset into regions,
 * one per overlapping pair of preset zone and instrument zone with the generators summed, pairs
 * left and right halves, then converts each region into a sample entry. Audio goes through one
 * shared SoundPlacer and a cache, so presets using the same frames place them once. What can't be
 * expressed goes to the report while the rest carries on.
 */
#include "QseSf2Import.h"

#include "QseSf2Reader.h"
#include "QseSoundPlacer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace qse
{
namespace
{
using namespace sf2;

// Compared both with raw values in seconds() and with defaultOf() in audible(), where it marks a
// generator as an envelope or delay time.
constexpr double envelopeFloorTimecents = -12000.0; // about a millisecond: no time at all
constexpr double negligibleTimecents = -11000.0;    // under 2 ms
// e^-11.5 is about 0.00001, or -100 dB, so dividing a full decay time by this gives the time
// constant.
constexpr double fullDecayTimeConstants = 11.5;     // 100 dB of an exponential fall, in time constants
constexpr double attackTimeConstants = 3.0;         // a linear rise is 95 % done in three time constants

/** The generators the import carries over; any other one set to a value other than
    its default is reported. */
const std::set<int>& carriedGenerators()
{
    // Adding a generator here silences its report, so it should go in only once sampleOf or
    // regionsOf really uses its value.
    static const std::set<int> carried { startAddrsOffset, endAddrsOffset, startloopAddrsOffset, endloopAddrsOffset,
                                         startAddrsCoarseOffset, endAddrsCoarseOffset, pan, attackVolEnv, decayVolEnv,
                                         sustainVolEnv, releaseVolEnv, instrument, keyRange, velRange,
                                         startloopAddrsCoarseOffset, initialAttenuation, endloopAddrsCoarseOffset,
                                         coarseTune, fineTune, sampleID, sampleModes, scaleTuning, exclusiveClass,
                                         overridingRootKey };
    return carried;
}

/** Generators a preset may not set (they are ignored there). */
const std::set<int>& instrumentOnly()
{
    // regionsOf skips these at preset level, which also keeps a preset from shifting the sample
    // index or the sample addresses.
    static const std::set<int> only { 0, 1, 2, 3, 4, 12, 45, 46, 47, 50, 54, 57, 58, sampleID };
    return only;
}

// The value a generator has when neither the instrument zone nor its global zone sets it. It
// matters for the sums as well as for the report, since a preset's offset is added on top of it.
double defaultOf (int generator)
{
    switch (generator)
    {
        case 8: return 13500;
        case 21: case 23: case 25: case 26: case 27: case 28: case 30:
        case delayVolEnv: case attackVolEnv: case holdVolEnv: case decayVolEnv: case releaseVolEnv: return -12000;
        case scaleTuning: return 100;
        case keynum: case velocity: case overridingRootKey: return -1;
        default: return 0;
    }
}

// Covers the generators that audible() can let through; used for report text alone.
const char* generatorName (int generator)
{
    static const std::map<int, const char*> names {
        { 5, "modLfoToPitch" }, { 6, "vibLfoToPitch" }, { 7, "modEnvToPitch" }, { 8, "initialFilterFc" },
        { 9, "initialFilterQ" }, { 10, "modLfoToFilterFc" }, { 11, "modEnvToFilterFc" }, { 13, "modLfoToVolume" },
        { 15, "chorusEffectsSend" }, { 16, "reverbEffectsSend" }, { 21, "delayModLFO" }, { 22, "freqModLFO" },
        { 23, "delayVibLFO" }, { 24, "freqVibLFO" }, { 25, "delayModEnv" }, { 26, "attackModEnv" }, { 27, "holdModEnv" },
        { 28, "decayModEnv" }, { 29, "sustainModEnv" }, { 30, "releaseModEnv" }, { 31, "keynumToModEnvHold" },
        { 32, "keynumToModEnvDecay" }, { 33, "delayVolEnv" }, { 35, "holdVolEnv" }, { 39, "keynumToVolEnvHold" },
        { 40, "keynumToVolEnvDecay" }, { 46, "keynum" }, { 47, "velocity" },
    };
    const auto it = names.find (generator);
    return it == names.end() ? "unknown" : it->second;
}

// A missing range counts as 0 to 127. Ranges 36-60 and 48-72 give 48-60, while 0-47 and 48-127
// share nothing and give no value, which makes regionsOf skip the pair of zones.
std::optional<std::pair<int, int>> intersect (std::optional<std::pair<int, int>> a, std::optional<std::pair<int, int>> b)
{
    const auto x = a.value_or (std::make_pair (0, 127)), y = b.value_or (std::make_pair (0, 127));
    const int low = std::max (x.first, y.first), high = std::min ({ x.second, y.second, 127 });
    if (low > high)
        return std::nullopt;
    return std::make_pair (low, high);
}

/** True for a generator the import does not carry whose value changes the sound:
    not its default, not a time too short to hear, and for the timing of an LFO or
    the modulation envelope only when that source is routed somewhere. */
bool audible (const std::array<double, generatorCount>& v, int g)
{
    // Besides the carried generators, this passes over the numbers the SoundFont standard leaves
    // unused or reserved.
    if (carriedGenerators().count (g) != 0 || g == 14 || (g >= 18 && g <= 20) || g == 42 || g == 49 || g == 55 || g >= 59)
        return false;
    // The second half applies to times whose default is -12000: a delay of -11500 timecents is
    // about 1.3 ms and goes unreported.
    if (v[(std::size_t) g] == defaultOf (g) || (defaultOf (g) == envelopeFloorTimecents && v[(std::size_t) g] <= negligibleTimecents))
        return false;
    const auto routed = [&] (std::initializer_list<int> depths)
    { return std::any_of (depths.begin(), depths.end(), [&] (int d) { return v[(std::size_t) d] != 0; }); };
    // The modulation LFO can reach pitch, filter and volume; with these three depths at zero its
    // delay and rate change nothing.
    if (g == 21 || g == 22)
        return routed ({ 5, 10, 13 });
    if (g == 23 || g == 24)
        return routed ({ 6 });
    // The modulation envelope reaches pitch through 7 and the filter through 11.
    if (g >= 25 && g <= 32)
        return routed ({ 7, 11 });
    return true;
}

/** One sounding combination of a preset zone and an instrument zone. */
struct Region
{
    // Final sums of instrument and preset level, indexed by generator number and kept as doubles
    // so that adding two 16-bit values can't overflow.
    std::array<double, generatorCount> value {};
    std::pair<int, int> keys, velocities;
    std::size_t sample = 0;
    std::string where;
    int modulators = 0;
    // Set on a right half once a left half has claimed it, so it is neither claimed again nor
    // turned into a sample of its own.
    bool mergedIntoStereo = false;
};

// Walks each preset zone and, inside it, the zones of the instrument it names. Where their key and
// velocity ranges overlap, a region results, in file order.
std::vector<Region> regionsOf (const File& font, const Preset& preset, ImportReport& report)
{
    std::vector<Region> regions;
    // Holds generator numbers and the word "modulators", so each is reported once per preset, with
    // the value from the first region where it was audible.
    std::set<std::string> reported;
    for (std::size_t pz = 0; pz < preset.zones.size(); ++pz)
    {
        const auto& presetZone = preset.zones[pz];
        // Generator values are signed 16-bit, so an index above 32767 reads as negative until cast
        // back. The zone must carry an instrument generator naming an existing instrument; neither
        // is tested here.
        const auto& item = font.instruments()[(std::uint16_t) *presetZone.values[instrument]];
        // The offset a preset adds: the zone's own value replaces the global zone's, the two are
        // not summed.
        const auto presetValue = [&] (int g) -> std::optional<std::int16_t>
        {
            if (instrumentOnly().count (g) != 0)
                return std::nullopt;
            if (presetZone.values[(std::size_t) g])
                return presetZone.values[(std::size_t) g];
            return preset.global ? preset.global->values[(std::size_t) g] : std::nullopt;
        };
        const auto presetKeys = presetZone.keys ? presetZone.keys : preset.global ? preset.global->keys : std::nullopt;
        const auto presetVelocities = presetZone.velocities ? presetZone.velocities : preset.global ? preset.global->velocities : std::nullopt;

        for (std::size_t iz = 0; iz < item.zones.size(); ++iz)
        {
            const auto& zone = item.zones[iz];
            const auto keys = intersect (presetKeys, zone.keys ? zone.keys : item.global ? item.global->keys : std::nullopt);
            const auto velocities = intersect (presetVelocities, zone.velocities ? zone.velocities
                                                                 : item.global ? item.global->velocities : std::nullopt);
            // A note can't satisfy both zones, so this pair never sounds.
            if (! keys || ! velocities)
                continue;
            Region region;
            region.keys = *keys;
            region.velocities = *velocities;
            region.sample = (std::uint16_t) *zone.values[sampleID];
            region.where = "preset \"" + preset.name + "\" zone " + std::to_string (pz) + ", instrument \"" + item.name
                         + "\" zone " + std::to_string (iz);
            region.modulators = zone.modulators + presetZone.modulators + (item.global ? item.global->modulators : 0);
            for (int g = 0; g < generatorCount; ++g)
            {
                // At instrument level too, the zone's own value replaces the one of its global
                // zone.
                const auto own = zone.values[(std::size_t) g] ? zone.values[(std::size_t) g]
                               : item.global ? item.global->values[(std::size_t) g] : std::nullopt;
                const double base = own ? (double) *own : defaultOf (g);
                const auto added = presetValue (g);
                // Instrument values are absolute and preset values are offsets. An attenuation of
                // 100 with a preset offset of 50 gives 150; an unset attack with an offset of 1200
                // gives -12000 + 1200 = -10800 timecents, about 2 ms.
                region.value[(std::size_t) g] = base + (added ? (double) *added : 0.0);
            }
            // Needs its own loop after the sums are complete, because audible() looks at the
            // depths of other generators, some with higher numbers than the one being tested.
            for (int g = 0; g < generatorCount; ++g)
                if (audible (region.value, g) && reported.insert (std::to_string (g)).second)
                    report.dropped ("preset \"" + preset.name + "\"", std::string ("generator ") + std::to_string (g) + " "
                                                                         + generatorName (g) + " = "
                                                                         + std::to_string ((int) region.value[(std::size_t) g]));
            if (region.modulators > 0 && reported.insert ("modulators").second)
                report.dropped ("preset \"" + preset.name + "\"", "modulators of its zones");
            regions.push_back (region);
        }
    }
    return regions;
}

// Timecents are 1200 to a doubling: 0 is 1 s, 1200 is 2 s and -1200 is 0.5 s. The floor gives
// exactly zero rather than a millisecond.
double seconds (double timecents)
{
    return timecents <= envelopeFloorTimecents ? 0.0 : std::pow (2.0, timecents / 1200.0);
}

// Tries the forms in order: a plain number, bank:number, then the name. A preset whose name is all
// digits is therefore reached by its number, not its name.
bool presetMatches (const Preset& preset, const std::string& wanted)
{
    const juce::String text (wanted);
    if (text.containsOnly ("0123456789") && text.isNotEmpty())
        return preset.preset == text.getIntValue() && preset.bank == 0;
    // Text with a colon but something other than digits on either side falls through to the name
    // comparison, so names containing colons still work.
    if (text.contains (":") && text.upToFirstOccurrenceOf (":", false, false).containsOnly ("0123456789")
        && text.fromFirstOccurrenceOf (":", false, false).containsOnly ("0123456789"))
        return preset.bank == text.upToFirstOccurrenceOf (":", false, false).getIntValue()
            && preset.preset == text.fromFirstOccurrenceOf (":", false, false).getIntValue();
    return juce::String (preset.name).trim().equalsIgnoreCase (text.trim());
}

// Keeps references to the font, the placer and the report, so all three must outlive it. One
// builder should serve all the presets of a font, since the cache of placed audio lives in it.
class PresetBuilder
{
public:
    PresetBuilder (const File& sf, SoundPlacer& soundPlacer, ImportReport& r) : font (sf), placer (soundPlacer), report (r) {}

    // Replaces whatever was in out. A region that can't be converted is reported and left out;
    // false comes back when none remain.
    bool build (const Preset& preset, bool embed, InstrumentEntry& out, std::string& error)
    {
        auto regions = regionsOf (font, preset, report);
        const auto& samples = font.samples();

        // Stereo halves with the same ranges become one stereo sample: the linked
        // partner, or (as many banks leave the link unset) a right half of the same length.
        std::vector<std::optional<std::size_t>> partnerOf (regions.size());
        // Measures the header's length, without the zone's address offsets, in signed 64 bits so
        // that an end before the start doesn't wrap around.
        const auto lengthOf = [&] (const Region& r) { return (std::int64_t) samples[r.sample].end - samples[r.sample].start; };
        for (std::size_t i = 0; i < regions.size(); ++i)
        {
            // The mask drops the high flag bits, such as the ROM flag, and leaves the channel
            // type.
            if ((samples[regions[i].sample].type & 0xFF) != leftSample || regions[i].mergedIntoStereo)
                continue;
            std::optional<std::size_t> best;
            // Searches from the beginning, since a right half may come before its left one.
            for (std::size_t j = 0; j < regions.size(); ++j)
            {
                const auto& r = regions[j];
                if (j == i || r.mergedIntoStereo || (samples[r.sample].type & 0xFF) != rightSample || r.keys != regions[i].keys
                    || r.velocities != regions[i].velocities)
                    continue;
                // The linked partner beats an earlier candidate of equal length, so the search
                // ends here.
                if (r.sample == (std::size_t) samples[regions[i].sample].link)
                {
                    best = j;
                    break;
                }
                // Keeps the first right half of equal length but goes on looking for the linked
                // one.
                if (! best && lengthOf (r) == lengthOf (regions[i]))
                    best = j;
            }
            if (best)
            {
                // Stored as an index into regions, whose size and order must stay as they are
                // until the samples are built below.
                partnerOf[i] = best;
                regions[*best].mergedIntoStereo = true;
            }
        }

        out = newInstrument();
        out.embedded = embed;
        out.name = preset.name;
        auto group = newGroup (preset.name);
        group.params.active = 1;
        for (std::size_t i = 0; i < regions.size(); ++i)
        {
            if (regions[i].mergedIntoStereo)
                continue;
            SampleEntry sample;
            std::string why;
            // With a partner, tuning, gain and envelope come from the left region; the right one
            // contributes its audio frames.
            if (! sampleOf (regions[i], partnerOf[i] ? &regions[*partnerOf[i]] : nullptr, sample, why))
            {
                report.dropped (regions[i].where, why);
                continue;
            }
            group.samples.push_back (std::move (sample));
        }
        if (group.samples.empty())
            return (error = "preset \"" + preset.name + "\" has no zone with a sample that can be played"), false;
        report.carried ("preset " + std::to_string (preset.bank) + ":" + std::to_string (preset.preset) + " \"" + preset.name
                        + "\": " + std::to_string (group.samples.size()) + " samples");
        out.groups.push_back (std::move (group));
        return true;
    }

private:
    /** Where a sample's frames lie once the zone's address offsets are applied. */
    struct Span
    {
        // Positions in the font's sample pool, with end one past the last frame. Signed, because
        // an offset may push a position below zero.
        std::int64_t start, end, loopStart, loopEnd;
    };

    // Coarse offsets count in units of 32768 frames: a start of 1000 with a fine offset of 200 and
    // a coarse one of 1 becomes 33968. Nothing is range-checked here; sampleOf does that before
    // using the result.
    Span spanOf (const Region& region) const
    {
        const auto& h = font.samples()[region.sample];
        const auto& v = region.value;
        return { (std::int64_t) h.start + (std::int64_t) v[startAddrsOffset] + 32768 * (std::int64_t) v[startAddrsCoarseOffset],
                 (std::int64_t) h.end + (std::int64_t) v[endAddrsOffset] + 32768 * (std::int64_t) v[endAddrsCoarseOffset],
                 (std::int64_t) h.loopStart + (std::int64_t) v[startloopAddrsOffset] + 32768 * (std::int64_t) v[startloopAddrsCoarseOffset],
                 (std::int64_t) h.loopEnd + (std::int64_t) v[endloopAddrsOffset] + 32768 * (std::int64_t) v[endloopAddrsCoarseOffset] };
    }

    // Checks the sample, places its audio or takes it from the cache, then translates the region's
    // generators into parameters. On false, why holds the reason and build drops the region.
    bool sampleOf (const Region& region, const Region* right, SampleEntry& sample, std::string& why)
    {
        const auto& h = font.samples()[region.sample];
        if ((h.type & romSample) != 0)
            return (why = "sample \"" + h.name + "\" lives in a sound ROM"), false;
        if (h.sampleRate == 0 || h.sampleRate > 1'000'000)
            return (why = "sample \"" + h.name + "\" has sample rate " + std::to_string (h.sampleRate)), false;
        const auto span = spanOf (region);
        // Must come before the casts to 32 bits below, which would turn a negative start into a
        // huge one. Loop points are checked later, as a bad loop costs the loop and not the
        // sample.
        if (span.start < 0 || span.end <= span.start || span.end > (std::int64_t) font.poolPoints())
            return (why = "sample \"" + h.name + "\" lies outside the sample data"), false;

        // Stays empty when the right half lies outside the pool; the left half is then used alone,
        // with its own pan.
        std::optional<std::uint32_t> rightStart;
        std::int64_t frames = span.end - span.start;
        if (right != nullptr)
        {
            const auto other = spanOf (*right);
            if (other.start >= 0 && other.end > other.start && other.end <= (std::int64_t) font.poolPoints())
            {
                rightStart = (std::uint32_t) other.start;
                // Both channels need the same number of frames, so halves of 1000 and 980 frames
                // give 980.
                frames = std::min (frames, other.end - other.start);
            }
        }

        // Identifies the audio by what is read, for example "5000:980:-:44100" for a mono sample.
        // Anything else that affects reading or placing must join the key, or regions would share
        // the wrong audio.
        const auto key = std::to_string (span.start) + ":" + std::to_string (frames) + ":"
                       + (rightStart ? std::to_string (*rightStart) : std::string ("-")) + ":" + std::to_string (h.sampleRate);
        auto cached = placed.find (key);
        if (cached == placed.end())
        {
            auto audio = std::make_shared<DecodedAudio>();
            // The end is start plus frames, not span.end, because the right half may have
            // shortened it.
            if (! font.readFrames ((std::uint32_t) span.start, (std::uint32_t) (span.start + frames), rightStart,
                                   (int) h.sampleRate, *audio, why))
                return false;
            SampleEntry entry;
            if (! placer.placeAudio (h.name, audio, entry, why))
                return false;
            cached = placed.emplace (key, std::move (entry)).first;
        }
        // A copy, so the parameters set below don't leak into the cached entry that other regions
        // start from.
        sample = cached->second;

        const auto& v = region.value;
        auto& p = sample.params;
        p.lowKey = region.keys.first;
        p.highKey = region.keys.second;
        p.lowVelocity = region.velocities.first;
        p.highVelocity = region.velocities.second;
        const int overriding = (int) v[overridingRootKey];
        // An override from 0 to 127 wins, then the header's pitch if it is a valid key, else 60.
        // With the default override of -1 and a header pitch of 255, the root is 60.
        p.rootKey = overriding >= 0 && overriding <= 127 ? overriding : h.originalPitch <= 127 ? h.originalPitch : 60;
        // Semitones, cents and the header's correction in one figure: -12, 10 and -5 give -1195
        // cents. The clamp allows 48 semitones either way.
        p.fineTuneCents = (float) std::clamp (100.0 * v[coarseTune] + v[fineTune] + h.pitchCorrection, -4800.0, 4800.0);
        if (v[scaleTuning] == 0)
            p.fixedPitch = 1;
        else if (v[scaleTuning] != 100)
            report.dropped (region.where, "scaleTuning " + std::to_string ((int) v[scaleTuning]) + " (keys follow 100 cents each)");

        // E-mu hardware and the players that follow it apply 0.4 of the stored attenuation.
        p.gainDb = (float) std::clamp (-0.04 * std::clamp (v[initialAttenuation], 0.0, 1440.0), -144.0, 0.0);
        // A stereo pair already holds its sides in its channels, so it stays centred. Otherwise
        // -500 to 500 maps to -1 to 1, and -250 becomes -0.5.
        p.pan = right != nullptr && rightStart ? 0.0f : (float) std::clamp (v[pan] / 500.0, -1.0, 1.0);
        // An attack of 0 timecents lasts 1 s, which becomes a time constant of about 333 ms.
        p.attackMs = (float) (1000.0 * seconds (v[attackVolEnv]) / attackTimeConstants);
        // A fall of 1 s becomes a time constant of about 87 ms.
        p.decayMs = (float) (1000.0 * seconds (v[decayVolEnv]) / fullDecayTimeConstants);
        // Unlike attack and decay, release never goes below 1 ms.
        p.releaseMs = (float) std::max (1.0, 1000.0 * seconds (v[releaseVolEnv]) / fullDecayTimeConstants);
        // Stored as tenths of a decibel below full level: 200 becomes -20 dB.
        p.sustainDb = (float) -std::clamp (v[sustainVolEnv] / 10.0, 0.0, 144.0);
        p.chokeGroup = (std::int32_t) std::max (0.0, v[exclusiveClass]);

        // The mode sits in the lowest two bits; 1 and 3 loop, 0 and 2 play straight through.
        const int modes = (int) v[sampleModes] & 3;
        p.loopMode = storedNumber (modes == 1 || modes == 3 ? MLoopMode::loop : MLoopMode::none);
        if (modes == 3)
            report.dropped (region.where, "sampleModes 3: the loop keeps playing in the release instead of running to the end");
        // Inclusive, unlike Span's end: the index of the last frame.
        p.endFrame = (std::uint64_t) (frames - 1);
        // Loop points become relative to the sample's first frame: with a start of 1000, a loop
        // from 1500 to 1900 becomes 500 to 900.
        p.loopStart = (std::uint64_t) std::max<std::int64_t> (0, span.loopStart - span.start);
        p.loopEnd = (std::uint64_t) std::max<std::int64_t> (0, span.loopEnd - span.start);
        // Compares with frames, so a loop that reached past a shortened stereo pair is caught too.
        // An end equal to frames is accepted.
        if (p.loopModeNow() == MLoopMode::loop && (p.loopEnd > (std::uint64_t) frames || p.loopStart >= p.loopEnd))
        {
            report.dropped (region.where, "loop outside sample \"" + h.name + "\"; played without it");
            p.loopMode = storedNumber (MLoopMode::none);
        }
        // Has to follow the check above, so that a rejected loop also gets its points reset to the
        // whole sample.
        if (p.loopModeNow() != MLoopMode::loop)
        {
            p.loopStart = 0;
            p.loopEnd = p.endFrame;
        }
        return true;
    }

    const File& font;
    SoundPlacer& placer;
    ImportReport& report;
    // Placed audio by the key built in sampleOf. Failures are not stored, so a later region with
    // the same frames tries again and gets its own reason.
    std::map<std::string, SampleEntry> placed;
};
} // namespace

// An empty preset text means all presets, each with a path of its own; otherwise the first match
// goes to outputPath itself. Results are appended to instruments.
bool importSf2 (const std::string& sf2Path, const std::string& outputPath, const ImportOptions& options, const std::string& preset,
                std::vector<std::pair<std::string, InstrumentEntry>>& instruments, ImportReport& report, std::string& error)
{
    File font;
    if (! font.open (sf2Path, error))
        return false;

    // Points into the font's preset list, so font must stay alive and unchanged until the loop
    // below ends.
    std::vector<const Preset*> chosen;
    std::set<std::pair<int, int>> seen; // for a bank and number given twice, the first wins
    for (const auto& candidate : font.presets())
    {
        // The insert stands first so that it runs for each candidate, matching or not. A later
        // preset repeating a bank and number is passed over even when its name is the one wanted.
        if (seen.insert ({ candidate.bank, candidate.preset }).second && (preset.empty() || presetMatches (candidate, preset)))
            chosen.push_back (&candidate);
        if (! preset.empty() && ! chosen.empty())
            break;
    }
    if (chosen.empty())
        return (error = preset.empty() ? "\"" + sf2Path + "\" has no presets" : "\"" + sf2Path + "\" has no preset \"" + preset + "\""), false;

    // Shared by all chosen presets, which is what lets them reuse each other's audio.
    SoundPlacer placer (outputPath, options.embed, std::nullopt);
    PresetBuilder builder (font, placer, report);
    // Resolves a relative path against the working directory; its folder is where the files of a
    // full import go.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (outputPath.c_str()));
    std::set<std::string> names;
    for (const auto* p : chosen)
    {
        InstrumentEntry instrument;
        std::string why;
        if (! builder.build (*p, options.embed, instrument, why))
        {
            // A preset asked for by the user has to work, so its failure ends the import. In a
            // full import the others go on.
            if (! preset.empty())
                return (error = why), false;
            report.dropped ("preset \"" + p->name + "\"", why);
            continue;
        }
        std::string path = outputPath;
        if (preset.empty())
        {
            auto stem = juce::File::createLegalFileName (juce::String::fromUTF8 (p->name.c_str())).trim().toStdString();
            // A name that is empty or already taken gets its bank and number: a second "Piano" at
            // 8:0 becomes "Piano 8-0".
            if (stem.empty() || ! names.insert (stem).second)
                stem += " " + std::to_string (p->bank) + "-" + std::to_string (p->preset);
            // Records the extended name as well, so a later preset that bears this very name is
            // extended in turn.
            names.insert (stem);
            path = out.getParentDirectory().getChildFile (juce::String::fromUTF8 ((stem + ".qse").c_str())).getFullPathName().toStdString();
        }
        instruments.emplace_back (path, std::move (instrument));
    }
    // Reached when each preset of a full import failed; the reasons are in the report.
    if (instruments.empty())
        return (error = "no preset of \"" + sf2Path + "\" could be made into an instrument"), false;
    return true;
}
} // namespace qse
