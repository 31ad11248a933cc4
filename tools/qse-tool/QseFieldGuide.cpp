/*
 * Holds one table that gives a field its playable range, unit, mode names and special default
 * text, and answers questions from it. Lookups go from a block and field name to a row, so a
 * description's mode names, the printed field list and the range check all read the same numbers.
 * The field lists themselves come from MParameterFields; the table only adds to them, and a field
 * without a row is listed by its type and left unchecked. Plain defaults are read from freshly
 * made blocks instead of being written down a second time.
 */
#include "QseFieldGuide.h"

#include "QseWriter.h"
#include "engine/MActiveSettings.h"
#include "engine/MConversions.h"
#include "platform/QspLimits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace qse
{
namespace
{
constexpr double maxGain = MConversions::maxGainDb;
constexpr double silentGain = -144.0; // below the quietest 24-bit sample
// Ten minutes, the ceiling for the envelope, glide and release-trigger times below.
constexpr double maxTimeMs = 600'000.0;
// Four octaves each way, the same span as the group's transpose of 48 semitones.
constexpr double maxCents = 4800.0;
// The largest signed 32-bit value, for a field whose only upper limit is its storage.
constexpr double anyInt = 2147483647.0;
constexpr double anyFrame = 9007199254740992.0; // 2^53, the frames a double counts exactly

// Built on the first call and constant from then on, so the pointers guideOf hands out stay valid
// until the program ends. The string views in the rows point at literals, which live as long.
const std::vector<FieldGuide>& guides()
{
    using B = Block;
    // Columns follow FieldGuide: block, name, low, high, unit, mode names, default text. A mode's
    // position is its stored value, so names must stand in value order from 0 and high must be
    // their count minus one: three velocityCurve names go with 0 to 2. The name must be spelt
    // exactly as in the field list, since a row that matches no field is not consulted and the
    // field then passes unchecked. Give default text only where the default depends on the file or
    // reads badly as a number.
    static const std::vector<FieldGuide> table {
        { B::instrument, "streamBufferFramesSetting", (double) qsp::limits::minStreamBufferFrames,
          (double) qsp::limits::maxStreamBufferFrames, "frames", {}, {} },
        { B::instrument, "sixteenBitSetting", 0, 1, "", { "float", "sixteenBit" }, {} },
        { B::instrument, "diskStreamingSetting", 0, 1, "", { "memory", "streaming" }, {} },
        { B::instrument, "polyphonySetting", (double) qsp::limits::minPolyphony, (double) qsp::limits::maxPolyphony,
          "voices", {}, {} },
        { B::instrument, "interpolation", 0, 2, "", { "low", "mid", "high" }, {} },
        { B::instrument, "velocityCurve", 0, 2, "", { "normal", "weak", "strong" }, {} },
        { B::instrument, "voiceMode", 0, 2, "", { "poly", "mono", "legato" }, {} },
        { B::instrument, "glideTimeMs", 0, maxTimeMs, "ms", {}, {} },
        { B::instrument, "gainDb", silentGain, maxGain, "dB", {}, {} },
        { B::instrument, "pan", -1, 1, "left -1 to right +1", {}, {} },
        { B::instrument, "lfoShape", 0, 4, "", { "triangle", "sin", "saw", "square", "exponent" }, {} },
        { B::instrument, "lfoTarget", 0, 3, "", { "none", "pitch", "expression", "pan" }, {} },
        { B::instrument, "lfoDepthSource", 0, 3, "", { "none", "modWheel", "afterTouch", "velocity" }, {} },
        { B::instrument, "lfoRateHz", 0.001, 20, "Hz", {}, {} },
        { B::instrument, "lfoDepth", 0, 1, "", {}, {} },
        { B::instrument, "reverbSend", 0, 1, "", {}, {} },
        { B::instrument, "velocityFloorDb", -60, 0, "dB", {}, {} },
        { B::instrument, "velocityTopTrimDb", -30, 0, "dB", {}, {} },
        { B::instrument, "filterType", 0, 2, "", { "none", "lowPass", "highPass" }, {} },
        { B::instrument, "filterCutoff", 0, 1, "20 + 19980 x Hz", {}, {} },
        { B::instrument, "clipOutput", 0, 1, "", { "off", "on" }, {} },
        { B::instrument, "distortionOn", 0, 1, "", { "off", "on" }, {} },
        { B::instrument, "fixedVelocity", 0, 127, "velocity, 0 = the note's own", {}, {} },
        { B::instrument, "convolutionOn", 0, 1, "", { "off", "on" }, {} },
        { B::instrument, "delaySyncRight", 0, 13, "0 = use time, 1 to 13 a note division", {}, {} },
        { B::instrument, "delayOn", 0, 1, "", { "off", "on" }, {} },
        { B::instrument, "delayTimeSec", 0, 8, "s", {}, {} },
        { B::instrument, "delaySyncLeft", 0, 13, "0 = use time, 1 to 13 a note division", {}, {} },
        { B::instrument, "chorusOn", 0, 1, "", { "off", "on" }, {} },
        { B::instrument, "reverbOn", 0, 1, "", { "off", "on" }, {} },

        { B::group, "activation", 0, 5, "", { "always", "channel", "note", "controller", "program", "manual" }, {} },
        { B::group, "midiChannel", 0, 15, "channel - 1", {}, {} },
        { B::group, "switchNote", 0, 127, "key", {}, {} },
        { B::group, "switchController", 0, 127, "controller", {}, {} },
        { B::group, "switchLow", 0, 127, "controller value", {}, {} },
        { B::group, "switchHigh", 0, 127, "controller value", {}, {} },
        { B::group, "switchProgram", 0, 127, "program", {}, {} },
        { B::group, "selection", 0, 3, "", { "stack", "roundRobin", "randomRobin", "totalRandom" }, {} },
        { B::group, "attackScale", 0, 10, "x", {}, {} },
        { B::group, "decayScale", 0, 10, "x", {}, {} },
        { B::group, "sustainScale", 0, 10, "(x - 1) x 30 dB", {}, {} },
        { B::group, "releaseScale", 0, 10, "x", {}, {} },
        { B::group, "lowKey", 0, 127, "key", {}, {} },
        { B::group, "highKey", 0, 127, "key", {}, {} },
        { B::group, "highVelocity", 0, 127, "velocity", {}, {} },
        { B::group, "lowVelocity", 0, 127, "velocity", {}, {} },
        { B::group, "releaseTrigger", 0, 1, "", { "off", "on" }, {} },
        { B::group, "releaseTriggerDecayMs", 0, maxTimeMs, "ms", {}, {} },
        { B::group, "gainDb", silentGain, maxGain, "dB, -30 or less is silent", {}, {} },
        { B::group, "muted", 0, 1, "", { "off", "on" }, {} },
        { B::group, "outputBus", 0, 15, "0 = main only, n = also output pair n", {}, {} },
        { B::group, "pan", -1, 1, "added to each sample's pan", {}, {} },
        { B::group, "active", 0, 1, "", { "off", "on" }, {} },
        { B::group, "transpose", -48, 48, "semitones", {}, {} },

        { B::sample, "rootKey", 0, 127, "key", {}, "the file's unity note, else 60" },
        { B::sample, "lowKey", 0, 127, "key", {}, {} },
        { B::sample, "highKey", 0, 127, "key", {}, {} },
        { B::sample, "highVelocity", 0, 127, "velocity", {}, {} },
        { B::sample, "lowVelocity", 0, 127, "velocity", {}, {} },
        { B::sample, "loopMode", 0, 2, "", { "noLoop", "oneShot", "loop" }, "loop when the file has one, else noLoop" },
        { B::sample, "startFrame", 0, anyFrame, "frame", {}, {} },
        { B::sample, "endFrame", 0, anyFrame, "frame", {}, "the last frame" },
        { B::sample, "loopStart", 0, anyFrame, "frame", {}, "the file's loop, else 0" },
        { B::sample, "loopEnd", 0, anyFrame, "frame (the position wraps on reaching it)", {}, "the file's loop, else the last frame" },
        { B::sample, "gainDb", silentGain, maxGain, "dB", {}, {} },
        { B::sample, "pan", -1, 1, "left -1 to right +1", {}, {} },
        { B::sample, "attackMs", 0, maxTimeMs, "ms", {}, {} },
        { B::sample, "decayMs", 0, maxTimeMs, "ms", {}, {} },
        { B::sample, "sustainDb", silentGain, 0, "dB", {}, {} },
        { B::sample, "releaseMs", 0, maxTimeMs, "ms", {}, "100" },
        { B::sample, "fineTuneCents", -maxCents, maxCents, "cents", {}, {} },
        { B::sample, "fixedPitch", 0, 1, "", { "off", "on" }, {} },
        { B::sample, "ignoreVelocity", 0, 1, "", { "off", "on" }, {} },
        { B::sample, "chokeGroup", 0, anyInt, "0 = none", {}, {} },
        { B::sample, "loopCrossfade", 0, 3, "", { "off", "frames4800", "frames9600", "frames48000" }, {} },
    };
    return table;
}

// Reduces a mode name to lower-case characters without spaces, dashes or underscores, so "One
// Shot", "one-shot" and "oneShot" all become "oneshot". Two modes of one field must therefore
// differ in more than these characters, or the first would hide the second.
std::string folded (std::string_view text)
{
    std::string out;
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes outside ASCII.
    for (char c : text)
        if (c != ' ' && c != '-' && c != '_')
            out += (char) std::tolower ((unsigned char) c);
    return out;
}

// Ten significant digits print whole numbers up to 2147483647 in full and drop trailing zeros, so
// 600000.0 becomes "600000" and 0.001 stays "0.001". Larger values turn to exponent form: the
// frame limit of 2^53 prints as "9.007199255e+15".
std::string number (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.10g", value);
    return text;
}

// The sample case leaves the switch and returns below it, so every path returns a value. A new
// Block needs its own case here and in blockName, or it would be treated as a sample.
std::span<const MParameterField> fieldsOf (Block block)
{
    switch (block)
    {
        case Block::instrument: return MParameterFields::instrument;
        case Block::group: return MParameterFields::group;
        case Block::sample: break;
    }
    return MParameterFields::sample;
}

const char* blockName (Block block)
{
    switch (block)
    {
        case Block::instrument: return "instrument";
        case Block::group: return "group";
        case Block::sample: break;
    }
    return "sample";
}

// The guide's own text wins; otherwise the value is loaded from a default-made block of the right
// kind, so a changed default shows up in the listing by itself.
std::string defaultOf (Block block, const MParameterField& field, const FieldGuide* guide)
{
    if (guide != nullptr && ! guide->defaultText.empty())
        return std::string (guide->defaultText);
    // Made once and kept, as the function runs for each listed field.
    static const InstrumentEntry instrument = newInstrument();
    static const GroupEntry group = newGroup ({});
    static const MSampleParams sample {};
    // The load goes through an untyped pointer, so the block chosen here must be the one whose
    // field list the field came from.
    const void* block_ = block == Block::instrument ? (const void*) &instrument.params
                       : block == Block::group      ? (const void*) &group.params
                                                    : (const void*) &sample;
    const double value = MParameterFields::load (block_, field);
    // Unsigned fields show as eight hexadecimal digits, the form descriptions accept for them: 255
    // prints as 0x000000FF.
    if (field.type == MFieldType::u32)
    {
        char text[16];
        std::snprintf (text, sizeof (text), "0x%08X", (unsigned) value);
        return text;
    }
    // The bounds are tested before the value becomes an index, so a default outside the names
    // falls through to a plain number. A voiceMode of 0 prints as "poly".
    if (guide != nullptr && ! guide->modeNames.empty() && value >= 0 && value < (double) guide->modeNames.size())
        return std::string (guide->modeNames[(std::size_t) value]);
    return number (field.type == MFieldType::f32 ? (double) (float) value : value);
}
} // namespace

// A linear search by exact name. The block is part of the key because names repeat: gainDb and pan
// exist in all three blocks, with different units or notes.
const FieldGuide* guideOf (Block block, std::string_view fieldName)
{
    for (const auto& guide : guides())
        if (guide.block == block && guide.name == fieldName)
            return &guide;
    return nullptr;
}

// Returns the position of the name as a double, the type the field values travel in: "One Shot"
// folds to "oneshot", matches the second loopMode name and gives 1. For a field without mode names
// the loop has nothing to compare and the result is empty.
std::optional<double> modeValue (const FieldGuide& guide, std::string_view name)
{
    const auto wanted = folded (name);
    for (std::size_t i = 0; i < guide.modeNames.size(); ++i)
        if (folded (guide.modeNames[i]) == wanted)
            return (double) i;
    return std::nullopt;
}

// Walks the blocks in the order instrument, group, sample and the fields in the order of their
// lists, not of the guide table, so fields without a row appear too.
std::string describeFields()
{
    std::string text;
    for (const Block block : { Block::instrument, Block::group, Block::sample })
    {
        text += std::string (blockName (block)) + " parameters:\n";
        for (const auto& field : fieldsOf (block))
        {
            // Raw byte fields have no value a person could type, so they are left out of the
            // listing.
            if (field.type == MFieldType::bytes)
                continue;
            const auto* guide = guideOf (block, field.name);
            std::string line = "  " + std::string (field.name);
            // An unguided field x whose block also has xSetting is filled from that setting at
            // load. It gets a line pointing there and no range or default, since a value written
            // to it would not last.
            const auto stored = std::string (field.name) + "Setting";
            if (guide == nullptr && MParameterFields::find (fieldsOf (block), stored) != nullptr)
            {
                text += line + "  taken from " + stored + " when the instrument loads\n";
                continue;
            }
            // Without a row only the storage type is known, so the line names the kind of value
            // accepted instead of a range.
            if (guide == nullptr)
                line += field.type == MFieldType::u32 ? "  any 32-bit value (hexadecimal \"0x...\" accepted)"
                      : field.type == MFieldType::f32 ? "  any number"
                                                      : "  any whole number";
            else
            {
                line += "  " + number (guide->low) + " to " + number (guide->high);
                if (! guide->unit.empty())
                    line += " " + std::string (guide->unit);
            }
            line += "; default " + defaultOf (block, field, guide);
            if (guide != nullptr && ! guide->modeNames.empty())
            {
                line += "; names";
                // Numbers and names are shown together because either may be written: voiceMode
                // gives 0 "poly", 1 "mono", 2 "legato".
                for (std::size_t i = 0; i < guide->modeNames.size(); ++i)
                    line += (i == 0 ? " " : ", ") + std::to_string (i) + " \"" + std::string (guide->modeNames[i]) + "\"";
            }
            text += line + "\n";
        }
    }
    return text;
}

// Stops at the first field out of range, in field-list order, so one call reports one problem. The
// params pointer must point at the block kind named, as the loads trust it. An lfoRateHz of 50
// gives: field "lfoRateHz" is 50, outside 0.001 to 20 Hz.
std::string checkRanges (Block block, const void* params, const std::string& where)
{
    for (const auto& field : fieldsOf (block))
    {
        const auto* guide = guideOf (block, field.name);
        if (guide == nullptr)
            continue;
        const double value = MParameterFields::load (params, field);
        // Written as a negated "inside" test so that NaN is refused: both comparisons are false
        // for it, while a test for below low or above high would let it pass. Both ends of the
        // range are allowed.
        if (! (value >= guide->low && value <= guide->high))
            return where + ": field \"" + std::string (field.name) + "\" is " + number (value) + ", outside "
                 + number (guide->low) + " to " + number (guide->high)
                 + (guide->unit.empty() ? std::string() : " " + std::string (guide->unit));
    }
    return {};
}
} // namespace qse
