/*
 * Maps the regions of an SFZ file to the samples and groups of one instrument and reports opcodes
 * it cannot carry over. A first pass over the regions unites the groups that choke one another;
 * the second places each sound file, turns the region's opcodes into sample parameters and picks a
 * player group by GroupKey. Samples wait in a per-group list until all regions are read, because
 * round-robin order and the default key switch are only known then. A region that cannot be used
 * is reported and skipped; the import fails only if parsing fails or no region is left.
 */
#include "QseSfzImport.h"

#include "QseSfzParser.h"
#include "QseSoundPlacer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace qse
{
namespace
{
// The gain range accepted for a sample. The lower limit also stands for silence, where an
// amplitude or sustain of zero has no logarithm.
constexpr double minGainDb = -144.0;
constexpr double maxGainDb = 24.0;

/** Opcodes carried over; every other one is reported where it stands. */
const std::set<std::string>& carriedOpcodes()
{
    // Being listed here only keeps an opcode out of the general report. Some, such as ampeg_hold
    // and off_mode, get a message of their own further down, so a name added here without code to
    // handle it would be lost silently.
    static const std::set<std::string> names {
        "sample", "lokey", "hikey", "key", "pitch_keycenter", "lovel", "hivel", "tune", "pitch", "transpose",
        "pitch_keytrack", "volume", "amplitude", "pan", "offset", "end", "loop_mode", "loopmode", "loop_start",
        "loopstart", "loop_end", "loopend", "ampeg_attack", "ampeg_decay", "ampeg_sustain", "ampeg_release",
        "seq_length", "seq_position", "lorand", "hirand", "sw_lokey", "sw_hikey", "sw_last", "sw_default", "trigger",
        "group", "polyphony_group", "off_by", "off_mode", "ampeg_delay", "ampeg_hold",
    };
    return names;
}

// Disjoint sets of group numbers. If group 1 is stopped by 2 and group 3 by 2, all three end up
// with the same root and so share one choke group.
struct Choke
{
    std::map<long, long> parent;
    long find (long x)
    {
        auto it = parent.find (x);
        if (it == parent.end() || it->second == x)
            return x;
        // Points the entry straight at its root, which keeps later searches short.
        return it->second = find (it->second);
    }
    void join (long a, long b)
    {
        // Leaves an existing parent alone. The entry also marks the number as taking part in
        // choking, so a group that stops itself must be joined with itself to be found later.
        parent.emplace (a, a);
        parent.emplace (b, b);
        parent[find (a)] = find (b);
    }
};

// Looks up the opcodes of one region. A value that cannot be read is reported at its place in the
// file and then treated as absent, so callers fall back to their defaults. It holds references and
// must not outlive the region or the report.
class RegionMapper
{
public:
    RegionMapper (const SfzRegion& r, ImportReport& rep) : region (r), report (rep) {}

    const SfzValue* value (const char* name) const
    {
        const auto it = region.opcodes.find (name);
        return it == region.opcodes.end() ? nullptr : &it->second;
    }

    // The first name wins when a region has both spellings.
    const SfzValue* either (const char* a, const char* b) const
    {
        const auto* v = value (a);
        return v != nullptr ? v : value (b);
    }

    std::optional<double> number (const char* name, const char* alias = nullptr)
    {
        const auto* v = alias != nullptr ? either (name, alias) : value (name);
        if (v == nullptr)
            return std::nullopt;
        const juce::String text (v->text);
        // Checked first because JUCE's conversion reads what it can from the front of a text:
        // "12abc" would pass as 12.
        if (! text.trim().containsOnly ("+-0123456789.eE") || text.trim().isEmpty())
        {
            report.dropped (v->where, std::string (name) + "=" + v->text + " (not a number)");
            return std::nullopt;
        }
        return text.getDoubleValue();
    }

    std::optional<int> key (const char* name)
    {
        const auto* v = value (name);
        if (v == nullptr)
            return std::nullopt;
        const auto k = keyOfText (v->text);
        if (! k || *k < 0 || *k > 127)
            report.dropped (v->where, std::string (name) + "=" + v->text + " (not a key from 0 to 127)");
        return k && *k >= 0 && *k <= 127 ? k : std::nullopt;
    }

    const SfzRegion& region;
    ImportReport& report;
};

// Selection, release trigger and key switch are settings of a whole player group, so regions of
// one SFZ group that differ in any of them must go to separate groups. Regions equal in all four
// share one.
struct GroupKey
{
    int ordinal;
    MSampleSelection selection;
    bool release;
    int switchKey; // -1: no key switch
    auto tie() const { return std::tie (ordinal, selection, release, switchKey); }
    bool operator< (const GroupKey& other) const { return tie() < other.tie(); }
};
} // namespace

bool importSfz (const std::string& sfzPath, const std::string& outputPath, const ImportOptions& options,
                InstrumentEntry& instrument, ImportReport& report, std::string& error)
{
    SfzFile sfz;
    if (! parseSfz (sfzPath, sfz, report, error))
        return false;
    for (const auto& [name, value] : sfz.control)
        report.dropped (value.where, "<control> opcode " + name + "=" + value.text);

    // A relative path is resolved against the working directory, since juce::File expects absolute
    // paths; getChildFile returns an absolute path unchanged.
    const auto sfzFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (sfzPath.c_str()));
    instrument = newInstrument();
    instrument.embedded = options.embed;
    instrument.name = sfzFile.getFileNameWithoutExtension().toStdString();
    SoundPlacer placer (outputPath, options.embed, options.channels);

    // Holds place plus name, so that an opcode reaching several regions from the same place is
    // reported once.
    std::set<std::string> reported;
    Choke chokes;
    std::map<long, std::int32_t> chokeNumbers; // one choke group per set of groups that stop one another
    // Has to finish before any choke number is handed out: a later region can still merge two sets
    // and change their roots.
    for (const auto& region : sfz.regions)
    {
        // The same precedence of group over polyphony_group as in the second pass; if they
        // differed, the numbers joined here would not be the ones looked up there.
        const auto* g = region.opcodes.count ("group") ? &region.opcodes.at ("group") : nullptr;
        if (g == nullptr && region.opcodes.count ("polyphony_group"))
            g = &region.opcodes.at ("polyphony_group");
        const auto* off = region.opcodes.count ("off_by") ? &region.opcodes.at ("off_by") : nullptr;
        // An off_by of 0 joins nothing.
        if (g != nullptr && off != nullptr && juce::String (off->text).getLargeIntValue() != 0)
            chokes.join (juce::String (g->text).getLargeIntValue(), juce::String (off->text).getLargeIntValue());
    }

    std::map<GroupKey, std::size_t> groupIndex;
    // By full path, so a sound file used by many regions is placed only once.
    std::map<std::string, SampleEntry> placed;
    std::map<std::size_t, std::vector<std::pair<double, SampleEntry>>> ordered; // by group: sequence position, sample
    std::optional<int> switchDefault;
    int regionsMapped = 0;

    for (const auto& region : sfz.regions)
    {
        RegionMapper m (region, report);
        for (const auto& [name, value] : region.opcodes)
            if (carriedOpcodes().count (name) == 0 && reported.insert (value.where + name).second)
                report.dropped (value.where, "opcode " + name + "=" + value.text);

        const auto* sampleName = m.value ("sample");
        if (sampleName == nullptr)
        {
            report.dropped (region.where, "region without a sample");
            continue;
        }
        if (! sampleName->text.empty() && sampleName->text[0] == '*')
        {
            report.dropped (sampleName->where, "built-in sound " + sampleName->text);
            continue;
        }
        // The default path is put in front as plain text, with no separator added, so it may also
        // end in the first part of a file name. Backslashes become slashes for platforms that do
        // not treat them as separators.
        auto relative = region.defaultPath + sampleName->text;
        std::replace (relative.begin(), relative.end(), '\\', '/');
        const auto soundFile = sfzFile.getParentDirectory().getChildFile (juce::String::fromUTF8 (relative.c_str()));
        const auto soundPath = soundFile.getFullPathName().toStdString();

        auto cached = placed.find (soundPath);
        if (cached == placed.end())
        {
            SampleEntry entry;
            std::string why;
            // For a file that does not exist the placer is not called and the reason stays empty,
            // which the report turns into "missing".
            if (! soundFile.existsAsFile() || ! placer.placeFile (soundPath, entry, why))
            {
                report.dropped (sampleName->where, "sample " + relative + ": " + (why.empty() ? "missing" : why));
                continue;
            }
            cached = placed.emplace (soundPath, std::move (entry)).first;
        }
        // A copy, so that this region's settings do not leak into the cached entry that other
        // regions start from.
        SampleEntry sample = cached->second;
        auto& p = sample.params;
        const std::int64_t frames = sample.frames;

        // Comes first so that the narrower opcodes can override it: key=60 with lokey=58 gives
        // keys 58 to 60 with root 60.
        if (const auto k = m.key ("key"))
            p.lowKey = p.highKey = p.rootKey = *k;
        if (const auto k = m.key ("lokey")) p.lowKey = *k;
        if (const auto k = m.key ("hikey")) p.highKey = *k;
        // The value "sample" keeps the root key of the placed entry. With neither pitch_keycenter
        // nor key the root is 60, whatever the entry held.
        if (const auto* centre = m.value ("pitch_keycenter"); centre != nullptr && centre->text != "sample")
        {
            if (const auto k = m.key ("pitch_keycenter"))
                p.rootKey = *k;
        }
        else if (centre == nullptr && m.value ("key") == nullptr)
            p.rootKey = 60;
        // A lower bound of 1 is widened to 0, so a region covering 1 to 127 fills the whole
        // velocity range.
        if (const auto v = m.number ("lovel")) p.lowVelocity = std::clamp ((int) *v, 0, 127) <= 1 ? 0 : std::clamp ((int) *v, 0, 127);
        if (const auto v = m.number ("hivel")) p.highVelocity = std::clamp ((int) *v, 0, 127);

        // Transpose counts semitones and tune counts cents: transpose=2 with tune=-10 gives 190
        // cents. The sum is held within 48 semitones either way.
        const double cents = m.number ("tune", "pitch").value_or (0) + 100.0 * m.number ("transpose").value_or (0);
        p.fineTuneCents = (float) std::clamp (cents, -4800.0, 4800.0);
        if (const auto track = m.number ("pitch_keytrack"); track && *track != 100)
        {
            if (*track == 0)
                p.fixedPitch = 1;
            else
                report.dropped (m.value ("pitch_keytrack")->where, "pitch_keytrack=" + m.value ("pitch_keytrack")->text
                                                                     + " (only 0 and 100 are carried over)");
        }

        // Amplitude is a percentage and is added in decibels: volume=-6 with amplitude=50 gives
        // about -12.02 dB. An amplitude of zero or less adds -144 dB instead of taking its
        // logarithm.
        double gain = m.number ("volume").value_or (0);
        if (const auto amplitude = m.number ("amplitude"))
            gain += *amplitude > 0 ? 20.0 * std::log10 (*amplitude / 100.0) : minGainDb;
        if (gain > maxGainDb || gain < minGainDb)
            report.dropped (region.where, "gain of " + std::to_string (gain) + " dB held within -144 to +24 dB");
        p.gainDb = (float) std::clamp (gain, minGainDb, maxGainDb);
        p.pan = (float) std::clamp (m.number ("pan").value_or (0) / 100.0, -1.0, 1.0);

        // Held to the last frame; the inner maximum keeps the upper bound from going below zero
        // for an empty sample.
        if (const auto offset = m.number ("offset"))
            p.startFrame = (std::uint64_t) std::clamp<double> (*offset, 0, (double) std::max<std::int64_t> (0, frames - 1));
        if (const auto end = m.number ("end"))
        {
            if (*end < 0)
            {
                report.dropped (m.value ("end")->where, "end=-1 (a silent region)");
                continue;
            }
            p.endFrame = (std::uint64_t) std::clamp<double> (*end, (double) p.startFrame, (double) std::max<std::int64_t> (0, frames - 1));
        }

        // Loops: the file's own unless the region gives its points; loop_end is inclusive.
        const bool fileLoops = p.loopModeNow() == MLoopMode::loop;
        const auto* mode = m.either ("loop_mode", "loopmode");
        const auto loopStart = m.number ("loop_start", "loopstart");
        const auto loopEnd = m.number ("loop_end", "loopend");
        if (loopStart) p.loopStart = (std::uint64_t) std::max (0.0, *loopStart);
        // Stored as one past the last frame, so loop_end=999 becomes 1000.
        if (loopEnd) p.loopEnd = (std::uint64_t) std::max (0.0, *loopEnd + 1);
        // With no mode given, one loop point alone does not switch looping on; it takes a loop in
        // the file or both points in the region.
        if (mode == nullptr)
            p.loopMode = storedNumber (fileLoops || (loopStart && loopEnd) ? MLoopMode::loop : MLoopMode::none);
        else if (mode->text == "no_loop")
            p.loopMode = storedNumber (MLoopMode::none);
        else if (mode->text == "one_shot")
            p.loopMode = storedNumber (MLoopMode::oneShot);
        else if (mode->text == "loop_continuous" || mode->text == "loop_sustain")
        {
            p.loopMode = storedNumber (MLoopMode::loop);
            if (mode->text == "loop_sustain")
                report.dropped (mode->where, "loop_sustain plays as loop_continuous (the player keeps looping in the release)");
            // A loop is asked for but neither the file nor the region defines a complete one, so
            // the whole sample loops. This overwrites a lone loop_start or loop_end.
            if (! fileLoops && ! (loopStart && loopEnd))
            {
                p.loopStart = 0;
                p.loopEnd = (std::uint64_t) frames;
            }
        }
        else
            report.dropped (mode->where, "loop_mode=" + mode->text);
        // Tested once file, region and defaults are merged, so it covers each source. A loop end
        // equal to the frame count is valid because the end is exclusive. A bad loop costs only
        // the looping, not the region.
        if (p.loopModeNow() == MLoopMode::loop && (p.loopEnd > (std::uint64_t) frames || p.loopStart >= p.loopEnd))
        {
            report.dropped (region.where, "loop " + std::to_string (p.loopStart) + " to " + std::to_string (p.loopEnd)
                                            + " outside the sample's " + std::to_string (frames) + " frames; played without it");
            p.loopMode = storedNumber (MLoopMode::none);
        }
        // Replaces leftover loop points, including those of a loop just refused.
        if (p.loopModeNow() != MLoopMode::loop)
        {
            p.loopStart = 0;
            p.loopEnd = p.endFrame;
        }

        // Opcode times are in seconds: 0.25 becomes 250 ms, with ten minutes as the limit. A
        // missing release gives 1 ms, not zero.
        p.attackMs = (float) std::clamp (1000.0 * m.number ("ampeg_attack").value_or (0), 0.0, 600000.0);
        p.decayMs = (float) std::clamp (1000.0 * m.number ("ampeg_decay").value_or (0), 0.0, 600000.0);
        p.releaseMs = (float) std::clamp (1000.0 * m.number ("ampeg_release").value_or (0.001), 0.0, 600000.0);
        // A percentage turned into decibels: 50 gives about -6.02 dB, and anything above 100 is
        // held at 0 dB. Without the opcode the placed entry's sustain stays.
        if (const auto sustain = m.number ("ampeg_sustain"))
            p.sustainDb = *sustain > 0 ? (float) std::clamp (20.0 * std::log10 (std::min (*sustain, 100.0) / 100.0), minGainDb, 0.0)
                                       : (float) minGainDb;
        // Reported here because carriedOpcodes keeps them out of the general report; zero is
        // passed over, as nothing is lost then.
        for (const char* unsupported : { "ampeg_delay", "ampeg_hold" })
            if (const auto t = m.number (unsupported); t && *t > 0)
                report.dropped (m.value (unsupported)->where, std::string (unsupported) + "=" + m.value (unsupported)->text);
        if (const auto* offMode = m.value ("off_mode"); offMode != nullptr && offMode->text != "fast")
            report.dropped (offMode->where, "off_mode=" + offMode->text + " (choked notes stop fast)");

        const auto* g = m.either ("group", "polyphony_group");
        if (g != nullptr)
        {
            // Only groups seen in the first pass get a choke number. Numbers start at 1 in order
            // of first use, and groups with the same root get the same one.
            const long id = juce::String (g->text).getLargeIntValue();
            if (chokes.parent.count (id) != 0)
                p.chokeGroup = chokeNumbers.emplace (chokes.find (id), (std::int32_t) chokeNumbers.size() + 1).first->second;
        }

        // The player group the region belongs to.
        GroupKey key { region.groupOrdinal, MSampleSelection::stack, false, -1 };
        // A length of 1 or less means no round robin. The position is kept in any case, as the
        // sort key for the samples of the group.
        const auto seqLength = m.number ("seq_length").value_or (1);
        const auto seqPosition = m.number ("seq_position").value_or (1);
        if (seqLength > 1)
            key.selection = MSampleSelection::roundRobin;
        // Comes after the sequence test, so random choice wins when a region has both.
        if (m.number ("lorand") || m.number ("hirand"))
        {
            key.selection = MSampleSelection::totalRandom;
            report.dropped (region.where, "lorand/hirand: the player chooses among the region's alternatives with equal chances");
        }
        if (const auto* trigger = m.value ("trigger"); trigger != nullptr && trigger->text != "attack")
        {
            if (trigger->text == "release" || trigger->text == "release_key")
            {
                key.release = true;
                // Only an unlooped sample becomes a one-shot; a looped one keeps its loop. The
                // loop points were settled above for both unlooped modes, so they need no change.
                if (p.loopModeNow() == MLoopMode::none)
                    p.loopMode = storedNumber (MLoopMode::oneShot);
            }
            else
            {
                report.dropped (trigger->where, "trigger=" + trigger->text);
                continue;
            }
        }
        if (const auto sw = m.key ("sw_last"))
            key.switchKey = *sw;
        // One default serves the whole instrument, and the last region giving a valid one decides.
        if (const auto sw = m.key ("sw_default"))
            switchDefault = *sw;

        // The current size is the index a new group will get; for a known key the stored index
        // comes back. Each skip in this loop happens before this point, so no group is left
        // without a sample.
        auto [slot, fresh] = groupIndex.emplace (key, instrument.groups.size());
        if (fresh)
        {
            auto name = "group " + std::to_string (key.ordinal);
            if (key.selection == MSampleSelection::roundRobin) name += " round robin";
            if (key.selection == MSampleSelection::totalRandom) name += " random";
            if (key.release) name += " release";
            if (key.switchKey >= 0) name += " switch " + std::to_string (key.switchKey);
            auto group = newGroup (name);
            group.params.selection = storedNumber (key.selection);
            group.params.releaseTrigger = key.release ? 1 : 0;
            // Provisional for groups with a key switch; the last loop settles them.
            group.params.active = 1;
            if (key.switchKey >= 0)
            {
                group.params.activation = storedNumber (MGroupActivation::note);
                group.params.switchNote = key.switchKey;
            }
            instrument.groups.push_back (std::move (group));
        }
        // The sample is moved away here, so p, which refers into it, must not be used afterwards.
        ordered[slot->second].emplace_back (seqPosition, std::move (sample));
        ++regionsMapped;
    }

    for (std::size_t i = 0; i < instrument.groups.size(); ++i)
    {
        auto& group = instrument.groups[i];
        // Round-robin steps play in the order of their positions.
        auto& entries = ordered[i];
        // The sort is stable, so samples with equal positions, such as those without seq_position,
        // keep the order of the file.
        std::stable_sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& entry : entries)
            group.samples.push_back (std::move (entry.second));
        // Done last because sw_default may stand in a later region than the sw_last it selects.
        // Without a default, all groups with a key switch start inactive.
        if (group.params.activationNow() == MGroupActivation::note)
            group.params.active = switchDefault && *switchDefault == group.params.switchNote ? 1 : 0;
    }
    // By now the caller's instrument has already been overwritten, so it must not be used as the
    // old one after a failure.
    if (regionsMapped == 0)
        return (error = "\"" + sfzPath + "\" has no region with a sample that can be played"), false;
    report.carried ("mapped " + std::to_string (regionsMapped) + " of " + std::to_string (sfz.regions.size())
                    + " regions into " + std::to_string (instrument.groups.size()) + " groups");
    return true;
}
} // namespace qse
