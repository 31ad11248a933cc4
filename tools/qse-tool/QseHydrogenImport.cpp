/*
 * Converts a Hydrogen drum kit's XML into an instrument with one group per drum, each on a single
 * key. The kit is checked and parsed, its usable drums are collected, and all keys are settled
 * before any sound is placed, since one drum's key depends on what the others claim. Then each
 * drum's layers are cut into velocity ranges and become samples that share the drum's gain, pan,
 * envelope and choke settings. What cannot be carried over goes to the report, and the import
 * fails only if no sample at all is placed.
 */
#include "QseHydrogenImport.h"

#include "QseImportRanges.h"
#include "QseSoundPlacer.h"
#include "platform/QspLimits.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace qse
{
namespace
{
// The General MIDI bass drum key, where the filling of free keys starts.
constexpr int firstDrumKey = 36;
constexpr double hydrogenRate = 44100.0; // envelope times are frames at the kit's playback rate

struct DrumName
{
    std::vector<const char*> words; // all must appear
    int key;
};

/** General MIDI percussion keys for the words kits name their instruments with; the first match wins. */
const std::vector<DrumName>& drumNames()
{
    // Order decides, so narrow entries stand before the broad ones they overlap: "Open Hat" must
    // meet open and hat (46) before hat alone (42), and "Ride Bell" must come before "Ride". Put a
    // new entry above any entry whose words it contains.
    static const std::vector<DrumName> names {
        { { "side", "stick" }, 37 }, { { "sidestick" }, 37 }, { { "rim" }, 37 }, { { "clap" }, 39 },
        { { "snare" }, 38 }, { { "kick" }, 36 }, { { "bass", "drum" }, 36 }, { { "bassdrum" }, 36 },
        { { "pedal", "hat" }, 44 }, { { "pedal", "hh" }, 44 }, { { "open", "hat" }, 46 }, { { "open", "hh" }, 46 },
        { { "hat" }, 42 }, { { "hh" }, 42 }, { { "floor", "tom" }, 41 }, { { "low", "tom" }, 45 }, { { "lo", "tom" }, 45 },
        { { "mid", "tom" }, 47 }, { { "high", "tom" }, 50 }, { { "hi", "tom" }, 50 }, { { "tom" }, 48 },
        { { "crash" }, 49 }, { { "ride", "bell" }, 53 }, { { "ride" }, 51 }, { { "china" }, 52 }, { { "splash" }, 55 },
        { { "cowbell" }, 56 }, { { "tambourine" }, 54 }, { { "cabasa" }, 69 }, { { "maraca" }, 70 }, { { "shaker" }, 70 },
        { { "bongo", "hi" }, 60 }, { { "bongo", "lo" }, 61 }, { { "conga" }, 63 }, { { "timbale" }, 65 }, { { "agogo" }, 67 },
        { { "whistle" }, 71 }, { { "guiro" }, 74 }, { { "clave" }, 75 }, { { "block" }, 76 }, { { "cuica" }, 79 },
        { { "triangle" }, 81 }, { { "vibraslap" }, 58 },
    };
    return names;
}

/** Words of a name match where a word of it begins with them ("Toms" is a tom, "Custom" is not). */
std::optional<int> drumKeyOf (const juce::String& name)
{
    // Lower-cases the name, keeps letters, digits and spaces, and splits at the spaces. "Floor Tom
    // 2" becomes floor, tom and 2, and the first entry whose words all match is floor with tom,
    // key 41. No match gives nothing, and the caller then picks a free key.
    juce::StringArray words;
    words.addTokens (name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ").trim(), " ", {});
    words.removeEmptyStrings();
    const auto has = [&] (const char* word)
    { return std::any_of (words.begin(), words.end(), [&] (const juce::String& w) { return w.startsWith (word); }); };
    for (const auto& entry : drumNames())
        if (std::all_of (entry.words.begin(), entry.words.end(), has))
            return entry.key;
    return std::nullopt;
}

// The fallback stands in for a missing child only; a child that is present but empty gives empty
// text.
juce::String textOf (const juce::XmlElement& element, const char* child, const juce::String& fallback = {})
{
    const auto* found = element.getChildByName (child);
    return found != nullptr ? found->getAllSubText().trim() : fallback;
}

// Missing and empty children both give the fallback, while text that is not a number reads as 0.
double numberOf (const juce::XmlElement& element, const char* child, double fallback)
{
    const auto text = textOf (element, child);
    if (text.isEmpty())
        return fallback;
    const double value = text.getDoubleValue();
    // Infinities and NaN are replaced here because std::clamp would let a NaN through to the
    // sample's fields.
    return std::isfinite (value) ? value : fallback;
}

// "true" in any case and "1" are true, a missing or empty child gives the fallback, and any other
// text is false.
bool flagOf (const juce::XmlElement& element, const char* child, bool fallback)
{
    const auto text = textOf (element, child);
    return text.isEmpty() ? fallback : text.equalsIgnoreCase ("true") || text == "1";
}

// Turns a linear gain into decibels: 1 gives 0, 0.5 about -6. Zero and below have no logarithm, so
// they take the floor of -144, the lowest gain the field guide allows.
float decibelsOf (double gain)
{
    return gain > 0 ? (float) std::clamp (20.0 * std::log10 (gain), -144.0, 24.0) : -144.0f;
}

/** Hydrogen's balance from its two channel gains: -1 left to +1 right. */
float panOf (const juce::XmlElement& instrument)
{
    // A single "pan" value is used only when there is no "pan_L"; it already runs from -1 to 1.
    if (instrument.getChildByName ("pan_L") == nullptr && instrument.getChildByName ("pan") != nullptr)
        return (float) std::clamp (numberOf (instrument, "pan", 0), -1.0, 1.0);
    const double left = numberOf (instrument, "pan_L", 1), right = numberOf (instrument, "pan_R", 1);
    // Two silent channels have no balance, and dividing them would give 0 / 0, so the result is
    // the centre.
    if (left <= 0 && right <= 0)
        return 0.0f;
    // The quieter channel is divided by the louder: left 1 and right 0.5 give -0.5, left 0.25 and
    // right 1 give 0.75, equal gains give 0. The divisor is above zero here, because both being
    // zero or less was handled above.
    const double pan = left >= right ? right / left - 1.0 : 1.0 - left / right;
    return (float) std::clamp (pan, -1.0, 1.0);
}

struct Layer
{
    juce::String file;
    // low and high bound the velocity window on a scale from 0 to 1, gain is a linear factor, and
    // pitch is in semitones.
    double low, high, gain, pitch;
    // The factor of the enclosing instrumentComponent, or 1 for a layer outside one.
    double componentGain;
};

/** The layers of an instrument in every layout Hydrogen has written. */
std::vector<Layer> layersOf (const juce::XmlElement& instrument)
{
    // Collects a file named on the instrument itself, then its direct layers, then those inside
    // components. The position in this list identifies a layer later on, so the order must stay
    // the same between calls.
    std::vector<Layer> layers;
    const auto add = [&] (const juce::XmlElement& layer, double componentGain)
    {
        layers.push_back ({ textOf (layer, "filename"), numberOf (layer, "min", 0), numberOf (layer, "max", 1),
                            numberOf (layer, "gain", 1), numberOf (layer, "pitch", 0), componentGain });
    };
    // A file named directly on the instrument covers all velocities at unchanged gain and pitch.
    if (const auto file = textOf (instrument, "filename"); file.isNotEmpty())
        layers.push_back ({ file, 0, 1, 1, 0, 1 });
    for (const auto* layer : instrument.getChildWithTagNameIterator ("layer"))
        add (*layer, 1);
    for (const auto* component : instrument.getChildWithTagNameIterator ("instrumentComponent"))
        for (const auto* layer : component->getChildWithTagNameIterator ("layer"))
            add (*layer, numberOf (*component, "gain", 1));
    return layers;
}
} // namespace

bool importHydrogenKit (const std::string& kitPath, const std::string& outputPath, const ImportOptions& options,
                        InstrumentEntry& instrument, ImportReport& report, std::string& error)
{
    const auto kitFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (kitPath.c_str()));
    const auto folder = kitFile.getParentDirectory();
    // The size is tested before reading, so an oversized file is not loaded just to be refused.
    if (kitFile.getSize() > qsp::limits::maxHydrogenKitBytes)
        return (error = "\"" + kitPath + "\" is too large for a drum kit description"), false;
    std::string text;
    if (! readSourceText (kitFile.getFullPathName().toStdString(), (std::size_t) qsp::limits::maxHydrogenKitBytes, text))
        return (error = "cannot read \"" + kitPath + "\""), false;
    // JUCE's parser reads past the end of text that is not UTF-8, so such a file is refused first.
    if (text.find ('\0') != std::string::npos || ! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return (error = "\"" + kitPath + "\" is not UTF-8 text, so not a Hydrogen drum kit"), false;
    juce::XmlDocument document (juce::String::fromUTF8 (text.data(), (int) text.size()));
    const auto root = document.getDocumentElement();
    // The parser's own message is added when it has one; well-formed XML with another root element
    // gets the plain text.
    if (root == nullptr || ! root->hasTagName ("drumkit_info"))
        return (error = "\"" + kitPath + "\" is not a Hydrogen drum kit"
                      + (document.getLastParseError().isEmpty() ? std::string() : ": " + document.getLastParseError().toStdString())), false;
    const auto* list = root->getChildByName ("instrumentList");
    if (list == nullptr)
        return (error = "\"" + kitPath + "\" has no instrumentList"), false;

    // Earlier failures leave the caller's instrument alone; from here on it is replaced. The kit's
    // folder name stands in for a missing name element.
    instrument = newInstrument();
    instrument.embedded = options.embed;
    instrument.name = textOf (*root, "name", kitFile.getParentDirectory().getFileName()).toStdString();
    instrument.vendor = textOf (*root, "author", instrument.vendor).toStdString();
    SoundPlacer placer (outputPath, options.embed, options.channels);

    // Instruments without samples and muted ones are left out and take no key.
    std::vector<const juce::XmlElement*> drums;
    // The pointers collected in drums point into the tree owned by root, which must outlive them.
    for (const auto* drum : list->getChildWithTagNameIterator ("instrument"))
    {
        const auto where = "instrument \"" + textOf (*drum, "name", "instrument " + juce::String ((int) drums.size())).toStdString() + "\"";
        if (layersOf (*drum).empty())
            report.dropped (where, "no sample");
        else if (flagOf (*drum, "isMuted", false))
            report.dropped (where, "muted in the kit, so left out");
        else
            drums.push_back (drum);
    }

    // Keys: the kit's own output note where the kit tells its instruments apart by
    // them (many kits give every instrument the same note), else a General MIDI key
    // by name, else the free keys in order from 36.
    std::map<int, int> noteUses;
    // Accepts plain digits up to 127 only. The length test keeps long digit strings away from the
    // integer conversion, and signs or decimals count as no note.
    const auto outputNote = [&] (const juce::XmlElement& drum) -> std::optional<int>
    {
        const auto note = textOf (drum, "midiOutNote");
        if (note.isEmpty() || ! note.containsOnly ("0123456789") || note.length() > 3 || note.getIntValue() > 127)
            return std::nullopt;
        return note.getIntValue();
    };
    for (const auto* drum : drums)
        if (const auto note = outputNote (*drum))
            ++noteUses[*note];
    // The kit's notes are trusted when there are at least half as many distinct ones as drums.
    // Sixteen drums on eight different notes pass (16 >= 16); sixteen drums all on note 36 do not
    // (2 < 16).
    const bool kitNamesKeys = noteUses.size() * 2 >= drums.size();

    // keys runs parallel to drums and is filled in two passes: wished-for keys first, free keys
    // after, so a drum without a wish cannot take a key that a later drum asks for.
    std::vector<std::optional<int>> keys (drums.size());
    std::set<int> taken;
    for (std::size_t i = 0; i < drums.size(); ++i)
    {
        const auto note = outputNote (*drums[i]);
        // Even in a trusted kit, a note shared by several drums says nothing about which is which,
        // so those drums go by name.
        const auto wanted = kitNamesKeys && note && noteUses[*note] == 1 ? note : drumKeyOf (textOf (*drums[i], "name"));
        // The first drum to ask for a key gets it. With "Snare 1" and "Snare 2" both wanting 38,
        // the second stays empty here and gets a free key below.
        if (wanted && taken.insert (*wanted).second)
            keys[i] = wanted;
    }
    int nextKey = firstDrumKey;
    for (auto& key : keys)
    {
        // insert succeeds only for a key not yet taken, and nextKey has moved on by then, hence
        // the minus one. With 36 and 38 taken, the first two drums without a key get 37 and 39.
        // nextKey is not reset between drums, and once it passes 127 the remaining drums stay
        // without a key and are dropped below.
        while (! key && nextKey <= 127)
            if (taken.insert (nextKey++).second)
                key = nextKey - 1;
    }

    int placedSounds = 0;
    for (std::size_t i = 0; i < drums.size(); ++i)
    {
        const auto& drum = *drums[i];
        const auto name = textOf (drum, "name", "instrument " + juce::String ((int) i)).toStdString();
        const auto where = "instrument \"" + name + "\"";
        const auto layers = layersOf (drum);
        if (! keys[i])
        {
            report.dropped (where, "no key left for it");
            continue;
        }
        const int key = *keys[i];

        auto group = newGroup (name);
        group.params.active = 1;
        group.params.lowKey = group.params.highKey = key;
        // The instrument's own setting comes first, then the first component that has one. Names
        // other than the two tested below mean stack.
        auto algorithm = textOf (drum, "sampleSelectionAlgo");
        for (const auto* component : drum.getChildWithTagNameIterator ("instrumentComponent"))
            if (algorithm.isEmpty())
                algorithm = textOf (*component, "sampleSelectionAlgo");
        group.params.selection = storedNumber (algorithm == "ROUND_ROBIN" ? MSampleSelection::roundRobin
                                               : algorithm == "RANDOM"    ? MSampleSelection::totalRandom
                                                                          : MSampleSelection::stack);

        // Gain and volume are both linear factors, so they multiply; the layer's and component's
        // gains join them before the conversion to decibels.
        const double instrumentGain = numberOf (drum, "gain", 1) * numberOf (drum, "volume", 1);
        const float pan = panOf (drum);
        const double pitchOffset = numberOf (drum, "pitchOffset", 0);
        const bool stopsOnNoteOff = flagOf (drum, "isStopNote", false);
        // -1 stands for no mute group, because 0 is a valid group number in the kit.
        const int muteGroup = (int) numberOf (drum, "muteGroup", -1);

        if (numberOf (drum, "randomPitchFactor", 0) > 0)
            report.dropped (where, "randomPitchFactor " + textOf (drum, "randomPitchFactor").toStdString());
        // Reported only where the filter would be heard: a cutoff of 1 with no resonance is passed
        // over.
        if (flagOf (drum, "filterActive", false) && (numberOf (drum, "filterCutoff", 1) < 1 || numberOf (drum, "filterResonance", 0) > 0))
            report.dropped (where, "filter (cutoff " + textOf (drum, "filterCutoff").toStdString() + ", resonance "
                                       + textOf (drum, "filterResonance").toStdString() + ")");
        if (muteGroup >= 0)
            report.dropped (where, "muteGroup " + std::to_string (muteGroup)
                                       + " becomes a choke: its notes stop at once rather than releasing, its own notes too");

        // Velocity windows settle per component, in file order.
        std::vector<std::pair<double, double>> windows;
        for (const auto& layer : layers)
            windows.emplace_back (layer.low, layer.high);
        // Each run names a layer by its index in windows, which matches layers, and gives the
        // velocities it plays. A layer can own several runs or none; those with none are reported
        // below.
        const auto ranges = settledVelocityWindows (windows);

        std::vector<bool> played (layers.size(), false);
        for (const auto& run : ranges)
            played[run.layer] = true;
        for (std::size_t l = 0; l < layers.size(); ++l)
            if (! played[l])
                report.dropped (where, "layer " + layers[l].file.toStdString() + " is never chosen: earlier layers hold all its velocities");

        // Keeps each placed layer by index, so one that plays in several velocity runs is placed
        // once and copied for the others.
        std::map<std::size_t, SampleEntry> placedLayers;
        for (const auto& run : ranges)
        {
            const auto& layer = layers[run.layer];
            auto known = placedLayers.find (run.layer);
            if (known == placedLayers.end())
            {
                // Relative names are looked up beside the kit file. If a named .wav is not there,
                // the same name with .flac is tried.
                auto file = juce::File::isAbsolutePath (layer.file) ? juce::File (layer.file) : folder.getChildFile (layer.file);
                if (! file.existsAsFile() && file.hasFileExtension ("wav"))
                    file = file.withFileExtension ("flac");
                SampleEntry placedSample;
                std::string why;
                // The existence test comes first, so an empty reason afterwards means the file was
                // missing.
                if (! file.existsAsFile() || ! placer.placeFile (file.getFullPathName().toStdString(), placedSample, why))
                {
                    report.dropped (where, "layer " + layer.file.toStdString() + ": " + (why.empty() ? "missing" : why));
                    continue;
                }
                known = placedLayers.emplace (run.layer, std::move (placedSample)).first;
            }
            // A copy, because the velocity range set below differs from run to run of the same
            // layer.
            SampleEntry sample = known->second;
            auto& p = sample.params;
            // Root and range are the same key, so the drum sounds at its recorded pitch apart from
            // the tuning below.
            p.rootKey = p.lowKey = p.highKey = key;
            p.lowVelocity = run.low;
            p.highVelocity = run.high;
            // Factors 0.8, 0.5 and 1 multiply to 0.4, about -8 dB.
            p.gainDb = decibelsOf (instrumentGain * layer.gain * layer.componentGain);
            p.pan = pan;
            // Semitones become cents: an offset of 1 and a layer pitch of -0.5 give 50. The limits
            // are those of the fineTuneCents field.
            p.fineTuneCents = (float) std::clamp (100.0 * (pitchOffset + layer.pitch), -4800.0, 4800.0);
            p.loopMode = storedNumber (stopsOnNoteOff ? MLoopMode::none : MLoopMode::oneShot);
            // Any loop that came with the sound file is replaced by the full length, as neither
            // loop mode set above plays one.
            p.loopStart = 0;
            p.loopEnd = p.endFrame;
            // Frames become milliseconds at the fixed rate: 44100 gives 1000 ms, and the default
            // release of 1000 frames about 23 ms. The clamps hold the times within the ten minutes
            // the field guide allows.
            p.attackMs = (float) std::clamp (numberOf (drum, "Attack", 0) / hydrogenRate * 1000.0, 0.0, 600000.0);
            p.decayMs = (float) std::clamp (numberOf (drum, "Decay", 0) / hydrogenRate * 1000.0, 0.0, 600000.0);
            // A level from 0 to 1 becomes decibels at or below 0: 1 gives 0, 0.5 about -6, and 0
            // the floor of -144.
            const double sustain = std::clamp (numberOf (drum, "Sustain", 1), 0.0, 1.0);
            p.sustainDb = sustain > 0 ? (float) std::max (-144.0, 20.0 * std::log10 (sustain)) : -144.0f;
            p.releaseMs = (float) std::clamp (numberOf (drum, "Release", 1000) / hydrogenRate * 1000.0, 0.0, 600000.0);
            // Shifted by one because a chokeGroup of 0 means none: mute group 0 becomes 1.
            p.chokeGroup = muteGroup >= 0 ? muteGroup + 1 : 0;
            group.samples.push_back (std::move (sample));
            ++placedSounds;
        }
        // A drum whose files all failed leaves no empty group behind. The count reported is of
        // velocity runs, so a layer split in two counts twice.
        if (! group.samples.empty())
        {
            report.carried ("key " + std::to_string (key) + ": " + name + ", " + std::to_string (group.samples.size()) + " layers");
            instrument.groups.push_back (std::move (group));
        }
    }
    if (placedSounds == 0)
        return (error = "\"" + kitPath + "\" has no instrument with a sample that can be played"), false;
    return true;
}
} // namespace qse
