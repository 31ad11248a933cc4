/*
 * Turns a JSON text into a filled InstrumentEntry and refuses anything it does not recognise.
 * parseDescription parses the text, then a Parser used for that one call walks it from the top
 * level through the groups to their samples, filling in defaults before it applies the values
 * given. All samples go through one SoundPlacer, which is built only once "embedded" is known. The
 * first failure stores its reason in the caller's error string and false passes up through the
 * callers, leaving the instrument partly filled, so its contents count only after a true result.
 */
#include "QseDescription.h"

#include "QseFieldGuide.h"
#include "QseSoundPlacer.h"
#include "engine/MParameterFields.h"
#include "platform/QspPlatform.h"
#include "platform/QspRegularFiles.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace qse
{
namespace
{
std::string toUtf8 (const juce::String& text)
{
    return text.toStdString();
}

// juce::var counts arrays as objects too.
bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

class Parser
{
public:
    // The folder is resolved against the working directory, which makes later look-ups independent
    // of how the caller wrote it; an absolute path stays as it is. The caller's error string is
    // held by reference and must outlive the parser.
    Parser (const std::string& descriptionFolder, const std::string& outputPath, std::optional<ChannelPair> pair,
            std::string& errorText)
        : output (outputPath), channels (pair), folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (descriptionFolder.c_str()))),
          error (errorText)
    {
    }

    // Whatever the caller had in the entry is replaced by the defaults of a new instrument, but
    // only after the key check, so a misspelt top-level key leaves it untouched.
    bool instrument (const juce::var& root, InstrumentEntry& out)
    {
        if (! isObject (root))
            return fail ("the description must be a JSON object");
        if (! onlyKeys (root, { "embedded", "version", "name", "vendor", "comment", "image", "layout", "list", "parameters", "groups" }, "the description"))
            return false;

        out = newInstrument();
        out.embedded = (bool) root.getProperty ("embedded", false);
        // The placer takes the embedded flag at construction, so it must come after that flag is
        // read and before the first group is parsed.
        placer = std::make_unique<SoundPlacer> (output, out.embedded, channels);
        if (root.hasProperty ("version"))
        {
            double version = 0;
            // The round trip through an integer catches fractions: 200.5 becomes 200, compares
            // unequal and is refused, while 200.0 passes.
            if (! number (root["version"], version) || version != (double) (std::int32_t) version)
                return fail ("\"version\" must be a whole number");
            out.version = (std::int32_t) version;
        }
        // A missing "parameters" reads as a void value, which fields() accepts as nothing to set;
        // JSON null takes the same path.
        if (! text (root, "name", out.name) || ! text (root, "vendor", out.vendor) || ! text (root, "comment", out.comment)
            || ! fields (root["parameters"], out.params, "the instrument"))
            return false;

        if (root.hasProperty ("image") && ! fileBytes (root["image"], out.image))
            return false;
        if (root.hasProperty ("layout"))
        {
            std::vector<std::uint8_t> layout;
            if (! fileBytes (root["layout"], layout))
                return false;
            out.layout.assign (layout.begin(), layout.end());
        }
        if (const auto& list = root["list"]; ! list.isVoid())
        {
            if (! list.isArray())
                return fail ("\"list\" must be an array of strings");
            for (const auto& entry : *list.getArray())
                out.list.push_back (toUtf8 (entry.toString()));
        }

        const auto& groups = root["groups"];
        if (! groups.isVoid() && ! groups.isArray())
            return fail ("\"groups\" must be an array");
        // Groups are built in place in the vector, in the order of the description. A group that
        // fails stays behind half filled.
        if (groups.isArray())
            for (const auto& group : *groups.getArray())
                if (! groupEntry (group, out.embedded, out.groups.emplace_back()))
                    return false;
        // This waits until every group is read, because a clash can be settled only when all
        // sample names are known.
        makeEmbeddedNamesUnique (out);
        return true;
    }

private:
    bool fail (const juce::String& why)
    {
        error = toUtf8 (why);
        return false;
    }

    // The value must already be known to be an object, since its dynamic object is used unchecked.
    // Refusing unknown keys turns a typing error into a message instead of a silently kept
    // default.
    bool onlyKeys (const juce::var& object, std::initializer_list<const char*> keys, const juce::String& where)
    {
        for (const auto& property : object.getDynamicObject()->getProperties())
        {
            bool known = false;
            for (const char* key : keys)
                known = known || property.name.toString() == key;
            if (! known)
                return fail (where + " has an unknown entry \"" + property.name.toString() + "\"");
        }
        return true;
    }

    // An absent key succeeds and leaves the target alone, so a default or a name set earlier
    // survives.
    bool text (const juce::var& object, const char* key, std::string& out)
    {
        if (! object.hasProperty (key))
            return true;
        if (! object[key].isString())
            return fail ("\"" + juce::String (key) + "\" must be a string");
        out = toUtf8 (object[key].toString());
        return true;
    }

    // Accepts booleans, numbers and "0x" strings of 1 to 16 digits; "0xFF336699" gives 4281558681.
    // The length test is needed because a bare "0x" would pass the digit test, and the unsigned
    // cast keeps a set top bit from turning the value negative. Decimal text such as "64" is
    // refused.
    static bool number (const juce::var& value, double& out)
    {
        if (value.isBool())
            out = (bool) value ? 1.0 : 0.0;
        else if (value.isInt() || value.isInt64())
            out = (double) (juce::int64) value;
        else if (value.isDouble())
            out = (double) value;
        else if (value.isString() && value.toString().startsWithIgnoreCase ("0x")
                 && value.toString().substring (2).containsOnly ("0123456789abcdefABCDEF")
                 && value.toString().length() > 2 && value.toString().length() <= 18)
            out = (double) (juce::uint64) value.toString().substring (2).getHexValue64();
        else
            return false;
        return true;
    }

    template <typename Params>
    static constexpr Block blockOf()
    {
        if constexpr (std::is_same_v<Params, MInstrumentParams>)
            return Block::instrument;
        else if constexpr (std::is_same_v<Params, MGroupParams>)
            return Block::group;
        else
            return Block::sample;
    }

    /** A mode given by its name stands for its number. */
    template <typename Params>
    static bool modeNumber (const juce::var& value, const MParameterField& field, double& out)
    {
        // For "loopMode": "oneShot" the guide lists the name at index 1, so the result is 1. The
        // output is written only when a name matches.
        const auto* guide = guideOf (blockOf<Params>(), field.name);
        if (! value.isString() || guide == nullptr)
            return false;
        const auto mode = modeValue (*guide, toUtf8 (value.toString()));
        if (mode)
            out = *mode;
        return mode.has_value();
    }

    // The field table is chosen by the type of the block, and store() gets an untyped pointer, so
    // the two must stay paired for values to land in the right place.
    template <typename Block_>
    bool fields (const juce::var& object, Block_& block, const juce::String& where)
    {
        if (object.isVoid())
            return true;
        if (! isObject (object))
            return fail ("the parameters of " + where + " must be an object");

        for (const auto& property : object.getDynamicObject()->getProperties())
        {
            const auto name = toUtf8 (property.name.toString());
            const auto* field = MParameterFields::find (MParameterFields::of<Block_>(), name);
            // Raw byte fields are reported as unknown, since a single number cannot fill them.
            if (field == nullptr || field->type == MFieldType::bytes)
                return fail (where + " has no parameter \"" + property.name.toString() + "\"");
            double value = 0;
            // A plain number is tried first, then a mode name, and the result is stored only if
            // one of them worked. The guide's low and high limits are not consulted here.
            if ((! number (property.value, value) && ! modeNumber<Block_> (property.value, *field, value))
                || ! MParameterFields::store (&block, *field, value))
                return fail ("parameter \"" + property.name.toString() + "\" of " + where + " cannot hold "
                             + juce::JSON::toString (property.value, true));
        }
        return true;
    }

    bool fileBytes (const juce::var& name, std::vector<std::uint8_t>& out)
    {
        // Pictures and layouts are read only from regular files.
        const auto file = folder.getChildFile (name.toString());
        std::FILE* opened = name.isString() ? qsp::openRegularFile (toUtf8 (file.getFullPathName())) : nullptr;
        const std::int64_t size = opened != nullptr ? qsp::fileSize (opened) : -1;
        out.assign ((size_t) std::max<std::int64_t> (0, size), 0);
        // Testing the size first keeps fread from being called without an open file. An empty file
        // has size 0 and counts as read, giving no bytes.
        const bool read = size >= 0 && std::fread (out.data(), 1, out.size(), opened) == out.size();
        if (opened != nullptr)
            std::fclose (opened);
        if (! read)
            return fail ("cannot read \"" + name.toString() + "\"");
        return true;
    }

    bool groupEntry (const juce::var& group, bool embedded, GroupEntry& out)
    {
        if (! isObject (group))
            return fail ("every group must be an object");
        if (! onlyKeys (group, { "name", "parameters", "samples" }, "a group"))
            return false;

        out = newGroup ({});
        if (! text (group, "name", out.name))
            return false;
        // Built after the name is read, so later errors can say which group they concern.
        const auto where = "group \"" + juce::String::fromUTF8 (out.name.c_str()) + "\"";
        if (! fields (group["parameters"], out.params, where))
            return false;

        const auto& samples = group["samples"];
        if (! samples.isVoid() && ! samples.isArray())
            return fail ("\"samples\" of " + where + " must be an array");
        if (samples.isArray())
            for (const auto& sample : *samples.getArray())
                if (! sampleEntry (sample, embedded, where, out.samples.emplace_back()))
                    return false;
        return true;
    }

    bool sampleEntry (const juce::var& sample, bool embedded, const juce::String& groupWhere, SampleEntry& out)
    {
        if (! isObject (sample) || ! sample["file"].isString())
            return fail ("every sample of " + groupWhere + " must be an object with a \"file\"");
        if (! onlyKeys (sample, { "file", "name", "parameters" }, "a sample of " + groupWhere))
            return false;

        const auto sound = folder.getChildFile (sample["file"].toString());
        if (sample.hasProperty ("name") && ! embedded)
            return fail ("sample \"" + sample["file"].toString() + "\" of " + groupWhere
                         + ": \"name\" is for embedded samples only; a referenced sample is stored by its path");
        // Placing the file fills the entry first; the name and parameters that follow then
        // override what came from the file. In the other order the description's own values could
        // be lost.
        if (! placer->placeFile (toUtf8 (sound.getFullPathName()), out, error))
            return false;
        if (! text (sample, "name", out.name))
            return false;
        return fields (sample["parameters"], out.params, "sample \"" + juce::String::fromUTF8 (out.name.c_str()) + "\"");
    }

    std::string output;
    std::optional<ChannelPair> channels;
    juce::File folder;
    std::string& error;
    // Null until instrument() creates it, then shared by the samples of all groups.
    std::unique_ptr<SoundPlacer> placer;
};
} // namespace

bool parseDescription (const std::string& json, const std::string& descriptionFolder, const std::string& outputPath,
                       InstrumentEntry& instrument, std::string& error, std::optional<ChannelPair> channels)
{
    juce::var root;
    // The byte count is passed along, so the text is taken by its length and not by a terminating
    // zero.
    if (const auto result = juce::JSON::parse (juce::String::fromUTF8 (json.c_str(), (int) json.size()), root); result.failed())
    {
        error = "the description is not valid JSON: " + toUtf8 (result.getErrorMessage());
        return false;
    }
    return Parser (descriptionFolder, outputPath, channels, error).instrument (root, instrument);
}
} // namespace qse
