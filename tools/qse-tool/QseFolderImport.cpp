/*
 * Turns a folder tree of sounds into an instrument with at most two groups, one for held notes and
 * one for release sounds. Each path is split into tokens that yield a key, a velocity layer, a
 * round robin number and a release flag. All files are read before any is placed, because velocity
 * layers and key ranges depend on the whole set. Files that cannot be used are reported and
 * skipped; the import fails only for too many files, no usable names or nothing placed.
 */
#include "QseFolderImport.h"

#include "QseImportRanges.h"
#include "QseSoundPlacer.h"
#include "platform/QspLimits.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>

namespace qse
{
namespace
{
/** What a file's name says about where it belongs. */
struct NameFacts
{
    // Empty until a note name, a number or the file's own root key supplies it; importFolder drops
    // files that still have none.
    std::optional<int> key;
    std::optional<int> layer; // louder layers rank higher
    // 0 means the name has no round robin token.
    int roundRobin = 0;
    bool release = false;
};

// Reads tokens made of a prefix and one to three digits: "vl12" after "vl" gives 12, while "vl",
// "v1234" and "volume" give nothing. The length limit also keeps std::stoi within int.
std::optional<int> numberAfter (const std::string& token, const std::string& prefix)
{
    if (token.size() <= prefix.size() || token.compare (0, prefix.size(), prefix) != 0 || token.size() > prefix.size() + 3)
        return std::nullopt;
    const auto digits = token.substr (prefix.size());
    if (digits.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi (digits);
}

// Musical marks and plain words share one scale, so "soft" and "p" both give 3 and land in the
// same layer. Only the order of the ranks counts later, not the distance between them.
std::optional<int> dynamicRank (const std::string& token)
{
    static const std::map<std::string, int> ranks {
        { "ppp", 1 }, { "pp", 2 }, { "p", 3 }, { "mp", 4 }, { "mf", 5 }, { "f", 6 }, { "ff", 7 }, { "fff", 8 },
        { "softest", 1 }, { "soft", 3 }, { "med", 5 }, { "medium", 5 }, { "hard", 6 }, { "hardest", 8 },
    };
    const auto it = ranks.find (token);
    return it == ranks.end() ? std::nullopt : std::optional<int> (it->second);
}

/** Tokens of a relative path: letters and digits with '#' kept, split at anything else. */
std::vector<std::string> tokensOf (const std::string& path)
{
    // Begins with one empty token to append to. A separator opens a new token only when the last
    // one has text, so runs of separators make no empty tokens: "C#4 - soft" gives "C#4" and
    // "soft". A leftover empty token at the end is removed.
    std::vector<std::string> tokens (1);
    for (char c : path)
    {
        if (std::isalnum ((unsigned char) c) || c == '#')
            tokens.back() += c;
        else if (! tokens.back().empty())
            tokens.emplace_back();
    }
    if (tokens.back().empty())
        tokens.pop_back();
    return tokens;
}

// Folder names count as well as the file's, since the relative path is read: "Piano/soft/C4_rr2"
// gives key 60, layer 3 and round robin 2. Each token is used for the first meaning that fits, so
// the order of the tests matters.
NameFacts factsOfName (const std::string& relativePathWithoutExtension)
{
    NameFacts facts;
    std::optional<int> number;
    std::optional<int> velocityIndex, dynamic;
    for (const auto& original : tokensOf (relativePathWithoutExtension))
    {
        const auto token = juce::String (original).toLowerCase().toStdString();
        // Two to four characters from a letter a to g up to a closing digit, such as "c4" or
        // "f#3", so that other words are not tried as notes.
        const bool looksLikeNote = token.size() >= 2 && token.size() <= 4 && token[0] >= 'a' && token[0] <= 'g'
                                && std::isdigit ((unsigned char) token.back());
        if (looksLikeNote && keyOfText (token) && token.find_first_of ("0123456789") >= 1
            && keyOfText (token).value() >= 0 && keyOfText (token).value() <= 127)
            facts.key = keyOfText (token);
        else if (token.find_first_not_of ("0123456789") == std::string::npos && token.size() <= 3)
        {
            // The first number up to 127 is kept as a possible key; later ones are ignored. At
            // most three digits reach std::stoi.
            if (! number && std::stoi (token) <= 127)
                number = std::stoi (token);
        }
        else if (const auto v = numberAfter (token, "vl") ? numberAfter (token, "vl") : numberAfter (token, "v"))
            velocityIndex = v;
        else if (const auto rr = numberAfter (token, "rr") ? numberAfter (token, "rr") : numberAfter (token, "seq"))
            facts.roundRobin = *rr;
        else if (const auto d = dynamicRank (token))
            dynamic = d;
        else if (token == "rel" || token == "release" || numberAfter (token, "rel"))
            facts.release = true;
    }
    // A note name beats a bare number wherever it stands, so "01 C4" is key 60 and not 1.
    if (! facts.key)
        facts.key = number;
    // A numbered velocity token beats a dynamic word in the same path.
    facts.layer = velocityIndex ? velocityIndex : dynamic;
    return facts;
}

struct Found
{
    // The full path is for opening the file, the relative one for messages in the report.
    std::string path, relative;
    NameFacts facts;
};
} // namespace

bool importFolder (const std::string& folderPath, const std::string& outputPath, const ImportOptions& options,
                   InstrumentEntry& instrument, ImportReport& report, std::string& error)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (folderPath.c_str()));
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (outputPath.c_str()));
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles);
    // Sorting makes the result independent of the order the file system lists files in; it also
    // decides which of two clashing files is kept.
    files.sort();
    if (files.size() > qsp::limits::maxImportFolderFiles)
        return (error = "\"" + folderPath + "\" holds more than " + std::to_string (qsp::limits::maxImportFolderFiles) + " files"), false;

    // The folder beside the output named after it plus " samples". It and the output file are
    // skipped below, or a second run would import the results of the first.
    const auto converted = output.getParentDirectory().getChildFile (output.getFileNameWithoutExtension() + " samples");
    std::vector<Found> found;
    for (const auto& file : files)
    {
        if (file.isAChildOf (converted) || file == output)
            continue;
        const auto relative = file.getRelativePathFrom (folder).toStdString();
        AudioFacts facts;
        std::string why;
        if (file.getFileName().startsWithChar ('.') || ! readAudioFacts (file.getFullPathName().toStdString(), facts, why))
        {
            report.dropped (relative, "not a sound file");
            continue;
        }
        // The extension is cut off first so that it cannot be read as a token.
        auto nameFacts = factsOfName (file.getRelativePathFrom (folder).upToLastOccurrenceOf (".", false, false).toStdString());
        if (! nameFacts.key && facts.rootKey)
            nameFacts.key = facts.rootKey; // the file's own unity note
        if (! nameFacts.key)
        {
            report.dropped (relative, "no note name or number in the name, and no root key in the file");
            continue;
        }
        found.push_back ({ file.getFullPathName().toStdString(), relative, nameFacts });
    }
    if (found.empty())
        return (error = "\"" + folderPath + "\" holds no sound whose note can be told from its name"), false;

    // Velocity layers by rank, softest first; files without a layer token play at every velocity.
    std::set<int> ranks;
    for (const auto& f : found)
        if (f.facts.layer)
            ranks.insert (*f.facts.layer);
    // Layers are positions among the distinct ranks found, so gaps vanish: with ranks 3 and 6,
    // rank 3 is layer 0 and rank 6 is layer 1. At least one layer is asked for even when no name
    // has a rank.
    const auto layers = evenVelocityLayers ((int) std::max<std::size_t> (1, ranks.size()));
    const auto layerOf = [&] (const NameFacts& facts)
    { return facts.layer ? (int) std::distance (ranks.begin(), ranks.find (*facts.layer)) : -1; };

    // Up to here a failure leaves the caller's instrument as it was; from here on it is replaced.
    instrument = newInstrument();
    instrument.embedded = options.embed;
    instrument.name = folder.getFileName().toStdString();
    SoundPlacer placer (outputPath, options.embed, options.channels);
    // One round robin token anywhere switches round robin selection on for both groups.
    const bool roundRobins = std::any_of (found.begin(), found.end(), [] (const Found& f) { return f.facts.roundRobin > 0; });

    // Holds positions in instrument.groups, not pointers, because adding a group can move the
    // others.
    std::map<bool, std::size_t> groupOf; // release or not
    std::map<std::tuple<bool, int, int, int>, std::string> taken; // release, layer, round robin, key
    for (const bool release : { false, true })
    {
        // Roots of each layer (and round robin) set, ranges filled between them.
        std::map<std::tuple<int, int>, std::set<int>> roots;
        // Each pair of layer and round robin has its own set of roots, so each spreads its samples
        // over the keys without regard to what the other pairs contain.
        for (const auto& f : found)
            if (f.facts.release == release)
                roots[{ layerOf (f.facts), f.facts.roundRobin }].insert (*f.facts.key);

        for (const auto& f : found)
        {
            if (f.facts.release != release)
                continue;
            const int layer = layerOf (f.facts);
            // emplace keeps the existing entry on a clash, so the first file in path order wins
            // and its name is quoted in the report.
            const auto [place, fresh] = taken.emplace (std::make_tuple (release, layer, f.facts.roundRobin, *f.facts.key), f.relative);
            if (! fresh)
            {
                report.dropped (f.relative, "the same note, layer and round robin as " + place->second);
                continue;
            }
            SampleEntry sample;
            std::string why;
            if (! placer.placeFile (f.path, sample, why))
            {
                report.dropped (f.relative, why);
                continue;
            }
            const auto& set = roots[{ layer, f.facts.roundRobin }];
            const std::vector<int> sorted (set.begin(), set.end());
            const auto ranges = rangesBetweenRoots (sorted);
            // The ranges come in the order of the sorted roots, so the root's position in the set
            // picks its range: with roots 48, 60 and 72, key 60 has index 1.
            const auto index = (std::size_t) std::distance (set.begin(), set.find (*f.facts.key));
            auto& p = sample.params;
            p.rootKey = *f.facts.key;
            p.lowKey = ranges[index].first;
            p.highKey = ranges[index].second;
            // Files without a layer token have -1 and keep the velocity range they were placed
            // with.
            if (layer >= 0)
            {
                p.lowVelocity = layers[(std::size_t) layer].first;
                p.highVelocity = layers[(std::size_t) layer].second;
            }
            // A release sound without a loop becomes a one shot; one with a loop of its own keeps
            // it.
            if (release && p.loopModeNow() == MLoopMode::none)
                p.loopMode = storedNumber (MLoopMode::oneShot);

            // The current group count is the index the new group will get, and is ignored if the
            // entry exists. Doing this only after a file was placed means no empty group is made.
            auto [slot, newGroup_] = groupOf.emplace (release, instrument.groups.size());
            if (newGroup_)
            {
                auto group = newGroup (release ? "Release" : "Samples");
                group.params.active = 1;
                group.params.releaseTrigger = release ? 1 : 0;
                group.params.selection = storedNumber (roundRobins ? MSampleSelection::roundRobin : MSampleSelection::stack);
                instrument.groups.push_back (std::move (group));
            }
            instrument.groups[slot->second].samples.push_back (std::move (sample));
        }
    }
    if (instrument.groups.empty())
        return (error = "no sound of \"" + folderPath + "\" could be placed"), false;

    std::size_t placedCount = 0;
    for (const auto& group : instrument.groups)
        placedCount += group.samples.size();
    report.carried ("placed " + std::to_string (placedCount) + " sounds in " + std::to_string (std::max<std::size_t> (1, ranks.size()))
                    + " velocity layers" + (roundRobins ? " with round robins" : ""));
    return true;
}
} // namespace qse
