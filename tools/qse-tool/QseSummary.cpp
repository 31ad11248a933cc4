/*
 * Reads an instrument file without playing it and describes what it holds as text or JSON.
 * inspectInstrument opens the file and lets Walk go through it front to back, filling an
 * Inspection with the header, texts, groups and samples. Damage to the file's structure stops the
 * walk, yet what was read before it stays in the result along with the error and its offset. A
 * sound that is missing or unplayable is noted on its sample instead, and the walk goes on.
 * describeText and describeJson work from the finished Inspection and do not touch the file again.
 */
#include "QseSummary.h"

#include "engine/MActiveSettings.h"
#include "engine/MBoundedReader.h"
#include "engine/MInstrumentFileFormat.h"
#include "engine/MInstrumentFileHeader.h"
#include "engine/MParameterFields.h"
#include "engine/MSamplePath.h"
#include "platform/QspPlatform.h"
#include "platform/QspLimits.h"
#include "platform/QspRegularFiles.h"
#include "sound/MWaveFile.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace format = MInstrumentFileFormat;

namespace qse
{
namespace
{
// Lets unique_ptr own a C file. It does not call the deleter for a null pointer, so fclose gets an
// open file.
struct FileCloser
{
    void operator() (std::FILE* file) const { std::fclose (file); }
};

// Returns an empty string when the WAV file can be opened. The first check tells a missing path
// from a folder or device, and its handle is closed at the end of the if statement, before
// MWaveFile opens the path itself.
std::string problemOfWav (const std::string& path)
{
    if (const std::unique_ptr<std::FILE, FileCloser> file (qsp::openRegularFile (path)); file == nullptr)
        return std::filesystem::exists (std::filesystem::u8path (path)) ? "not a regular file" : "missing on disk";
    MWaveFile wave;
    return wave.open (path, nullptr, 0) ? std::string() : "not a readable WAV file";
}

// Returns the first reason that applies, or an empty string. The range of formats is tested before
// the match with the instrument's width, so an impossible format is not reported as a mere
// mismatch.
std::string problemOfRecord (const MEmbeddedRecordHeader& record, bool sixteenBit)
{
    if (record.format != 2 && record.format != 4)
        return "record format " + std::to_string (record.format) + " is neither 2 nor 4";
    if (record.format != format::recordFormat (sixteenBit))
        return "record format " + std::to_string (record.format) + " differs from the instrument's sample width";
    if (record.channelCount < 1 || record.channelCount > 2)
        return "record of " + std::to_string (record.channelCount) + " channels";
    if (record.sampleRate < 1)
        return "record sample rate " + std::to_string (record.sampleRate);
    return {};
}

// One pass over an instrument file. Each part begins where the last one ended, so the reads must
// keep the order of the file, and a part whose size is unknown makes everything behind it
// unreachable.
class Walk
{
public:
    Walk (Inspection& result, std::FILE* file) : out (result), reader (file) {}

    void run()
    {
        MInstrumentFileHeader header;
        MInstrumentFileTexts texts;
        if (! header.read (reader))
            return fail ("not an instrument file, or it ends inside its header");
        // Copied before the version check, so that a file refused as too old still shows its name,
        // vendor and parameters.
        out.version = header.version;
        out.embedded = header.embedded;
        out.name = header.name;
        out.vendor = header.vendor;
        out.params = header.params;
        if (header.version < format::minimumVersion)
            return fail ("version " + std::to_string (header.version) + " is older than the player reads");
        if (! texts.read (reader, true))
            return fail ("the comment, image, layout or list is cut short or has an impossible size");
        out.comment = texts.comment;
        out.imageBytes = (std::int64_t) texts.image.size();
        out.layoutBytes = (std::int64_t) texts.layout.size();
        out.list = texts.list;

        // The settings are applied to a copy, leaving out.params as stored in the file. sixteenBit
        // has to be known before the groups are read, because the size of embedded records depends
        // on it.
        auto active = header.params;
        MActiveSettings::takeStoredSettings (active);
        sixteenBit = active.sixteenBit != 0;
        readGroups();
    }

private:
    // Returns void so that callers can write "return fail (...)", with ", false" added in
    // functions that return bool. The offset is where the reader stands after the failed read,
    // which may lie past the start of the damaged part.
    void fail (std::string why)
    {
        out.error = std::move (why);
        out.errorOffset = reader.position();
    }

    void readGroups()
    {
        std::int32_t groupCount = 0;
        // Keeps a damaged count from driving a huge loop. Dividing the remaining bytes avoids the
        // overflow that multiplying the count could cause: if 1000 bytes remained and a group took
        // at least 300, a count of 4 would be refused.
        if (! reader.readI32 (groupCount) || groupCount < 0 || groupCount > reader.remaining() / format::minGroupBytes)
            return fail ("the group count is missing or larger than the file could hold");

        for (int gi = 0; gi < groupCount; ++gi)
        {
            // Added before anything is read, so a group that is cut short still shows up with the
            // part that was read. The reference holds during this turn, as out.groups grows only
            // at the start of the next.
            auto& group = out.groups.emplace_back();
            std::int32_t sampleCount = 0;
            if (! reader.readString (group.name, qsp::limits::maxFileTextBytes) || ! reader.readBlock (group.params))
                return fail ("group " + std::to_string (gi) + " is cut short");
            if (! reader.readI32 (sampleCount) || sampleCount < 0 || sampleCount > reader.remaining() / format::minSampleBytes)
                return fail ("the sample count of group " + std::to_string (gi) + " is missing or larger than the file could hold");

            for (int si = 0; si < sampleCount; ++si)
                if (! readSample (group, gi, si))
                    return;
        }
        // Reached only when every group was read in full; after a failure the rest of the file is
        // unread data, not a trailer.
        out.trailingBytes = reader.remaining();
    }

    // Reads a name, then the record if sounds are embedded, then the parameter block. False means
    // that the position of the next sample is lost and the walk must end.
    bool readSample (InspectedGroup& group, int gi, int si)
    {
        const std::string where = "sample " + std::to_string (si) + " of group " + std::to_string (gi);
        auto& sample = group.samples.emplace_back();
        if (! reader.readString (sample.name, qsp::limits::maxFileTextBytes))
            return fail (where + ": its name is cut short or too long"), false;

        sample.path = resolveSamplePath (sample.name, out.path);
        if (out.embedded && ! readRecord (sample))
            return fail (where + ": its record is cut short or larger than the file"), false;
        if (! reader.readBlock (sample.params))
            return fail (where + ": its parameters are cut short"), false;

        // Set last and kept apart from fail: the sample was read in full, so a bad sound does not
        // stop the walk.
        sample.problem = out.embedded ? problemOfRecord (sample.record, sixteenBit) : problemOfWav (sample.path);
        return true;
    }

    // The first sample with a given name carries the record, and later ones with that name refer
    // to it. For those no bytes are read here, since their parameters follow the name directly.
    // Samples without a name are never matched, so each is expected to bring its own record.
    bool readRecord (InspectedSample& sample)
    {
        if (! sample.name.empty())
            if (const auto known = records.find (sample.name); known != records.end())
            {
                // recordBytes is left alone for a shared record, so its size belongs to the first
                // sample only.
                sample.recordOffset = known->second.recordOffset;
                sample.record = known->second.record;
                sample.sharesRecord = true;
                return true;
            }

        std::uint8_t bytes[MEmbeddedRecordHeader::size];
        sample.recordOffset = reader.position();
        if (! reader.read (bytes, (std::int64_t) sizeof (bytes)))
            return false;
        sample.record = MEmbeddedRecordHeader::decode (bytes);
        const auto size = format::recordBytes (sample.record, sixteenBit);
        // The size includes the header that was just read, so only the rest is skipped. A header
        // that yields no size, or a size beyond the end of the file, fails here.
        if (! size || ! reader.skip (*size - (std::int64_t) sizeof (bytes)))
            return false;
        sample.recordBytes = *size;
        // The copy is taken before the sample's parameters are read, so only its record and offset
        // are of use to later samples.
        if (! sample.name.empty())
            records.emplace (sample.name, sample);
        return true;
    }

    Inspection& out;
    MBoundedReader reader;
    // Replaced in run by the width the stored settings give.
    bool sixteenBit = true;
    std::map<std::string, InspectedSample> records;
};

/** A float as the shortest decimal that reads back as the same float. */
double shortestFloat (double value)
{
    char text[32] = {};
    // 0.1f widened to double is about 0.10000000149, but the single digit "0.1" already reads back
    // as the same float, so 0.1 is returned. Nine digits are enough for every finite float, so the
    // loop needs no further fallback.
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, value);
        if ((float) std::strtod (text, nullptr) == (float) value)
            break;
    }
    return std::strtod (text, nullptr);
}

// A double holds every 32-bit integer exactly, so loading all types as double loses nothing there.
// Unsigned fields are shown in hexadecimal, 255 as 0x000000FF; floats are shortened first, so that
// %.9g prints no rounding noise.
std::string fieldText (const void* block, const MParameterField& field)
{
    const double value = MParameterFields::load (block, field);
    char text[32];
    if (field.type == MFieldType::u32)
        std::snprintf (text, sizeof (text), "0x%08X", (unsigned) value);
    else if (field.type == MFieldType::f32)
        std::snprintf (text, sizeof (text), "%.9g", shortestFloat (value));
    else
        std::snprintf (text, sizeof (text), "%.0f", value);
    return text;
}

// Default means zero here, not the value a new sample is given: a highVelocity of 127 counts as
// set, a lowKey of 0 does not.
template <typename Block>
bool isDefault (const Block& block, const MParameterField& field)
{
    return MParameterFields::load (&block, field) == 0.0;
}

// Gives one "name value" entry per field. Byte fields have no single number to show and are left
// out; skipZeros also leaves out fields that are zero.
template <typename Block>
std::vector<std::string> fieldLines (const Block& block, bool skipZeros)
{
    std::vector<std::string> lines;
    for (const auto& field : MParameterFields::of<Block>())
        if (field.type != MFieldType::bytes && ! (skipZeros && isDefault (block, field)))
            lines.push_back (std::string (field.name) + " " + fieldText (&block, field));
    return lines;
}

// Unlike fieldLines this keeps zeros, so objects made from the same block type have the same keys.
// Whole numbers go through int64 because an unsigned 32-bit value may not fit an int.
template <typename Block>
juce::var fieldObject (const Block& block)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& field : MParameterFields::of<Block>())
    {
        if (field.type == MFieldType::bytes)
            continue;
        const juce::Identifier key (juce::String (std::string (field.name)));
        const double value = MParameterFields::load (&block, field);
        if (field.type == MFieldType::f32)
            object->setProperty (key, shortestFloat (value));
        else
            object->setProperty (key, (juce::int64) value);
    }
    // juce::var counts references and takes over the object, so the unique_ptr has to let go of it
    // or it would be deleted twice.
    return juce::var (object.release());
}

juce::String utf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str(), (int) text.size());
}

juce::String joined (const std::vector<std::string>& entries)
{
    juce::StringArray texts;
    for (const auto& entry : entries)
        texts.add (utf8 (entry));
    return texts.joinIntoString (", ");
}
} // namespace

// Gives back an Inspection in every case. Callers must look at its error to learn whether the file
// was opened and read to the end.
Inspection inspectInstrument (const std::string& path)
{
    Inspection inspection;
    inspection.path = path;
    const std::unique_ptr<std::FILE, FileCloser> file (qsp::openRegularFile (path));
    if (file == nullptr)
    {
        inspection.error = "cannot open the file";
        return inspection;
    }
    inspection.fileBytes = qsp::fileSize (file.get());
    // Walk only borrows the file and the result; both outlive it here.
    Walk (inspection, file.get()).run();
    return inspection;
}

// Writes the stored facts in file order and puts a structural error at the end, after everything
// that could be read before it.
std::string describeText (const Inspection& in)
{
    juce::String text;
    auto line = [&text] (const juce::String& s) { text << s << "\n"; };

    line ("File: " + utf8 (in.path) + " (" + juce::String (in.fileBytes) + " bytes)");
    line ("Version " + juce::String (in.version) + (in.embedded ? ", embedded samples" : ", samples in WAV files"));
    line ("Name: " + utf8 (in.name));
    line ("Vendor: " + utf8 (in.vendor));
    line ("Comment: " + utf8 (in.comment));
    line ("Background image: " + juce::String (in.imageBytes) + " bytes; layout: " + juce::String (in.layoutBytes) + " bytes; list: "
          + juce::String ((int) in.list.size()) + " entries");
    // Works on a copy as Walk does, so this line shows the settings in force after loading while
    // the parameters below show the stored ones.
    auto active = in.params;
    MActiveSettings::takeStoredSettings (active);
    line ("Loads as: sixteenBit " + juce::String (active.sixteenBit) + ", diskStreaming " + juce::String (active.diskStreaming)
          + ", streamBufferFrames " + juce::String (active.streamBufferFrames) + ", polyphony " + juce::String (active.polyphony));
    line ("Parameters:");
    for (const auto& entry : fieldLines (in.params, false))
        line ("  " + utf8 (entry));

    // Counts samples with any problem, not just absent files. Samples that share a faulty record
    // are each counted.
    int missing = 0;
    for (size_t gi = 0; gi < in.groups.size(); ++gi)
    {
        const auto& group = in.groups[gi];
        line ("Group " + juce::String ((int) gi) + " \"" + utf8 (group.name) + "\", " + juce::String ((int) group.samples.size()) + " samples");
        // Groups list zeros too, whereas samples further down leave them out to keep their lines
        // short.
        line ("  " + joined (fieldLines (group.params, false)));
        for (size_t si = 0; si < group.samples.size(); ++si)
        {
            const auto& sample = group.samples[si];
            juce::String entry = "  Sample " + juce::String ((int) si) + " \"" + utf8 (sample.name) + "\"";
            if (in.embedded)
            {
                entry << (sample.sharesRecord ? ": shares the record at " : ": record at ") << sample.recordOffset << ", format "
                      << sample.record.format << ", " << sample.record.channelCount << " ch, " << sample.record.sampleRate << " Hz, "
                      << sample.record.frameCount << " frames";
                // The size is shown once, at the sample that carries the record, so adding up the
                // printed sizes counts no record twice.
                if (! sample.sharesRecord)
                    entry << ", " << sample.recordBytes << " bytes";
            }
            else
            {
                entry << " -> " << utf8 (sample.path);
            }
            if (! sample.problem.empty())
            {
                entry << "  [" << utf8 (sample.problem) << "]";
                ++missing;
            }
            line (entry);
            line ("    " + joined (fieldLines (sample.params, true)));
        }
    }
    line (juce::String (missing) + " of the samples cannot be played as stored.");
    if (in.trailingBytes > 0)
        line (juce::String (in.trailingBytes) + " bytes follow the last group; the player does not read them.");
    if (! in.complete())
        line ("MALFORMED at byte " + juce::String (in.errorOffset) + ": " + utf8 (in.error));
    return text.toStdString();
}

// Builds the same facts as a tree. Each object stays in a unique_ptr while it is filled and is
// released into a juce::var when it is attached to its parent.
std::string describeJson (const Inspection& in)
{
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("path", utf8 (in.path));
    root->setProperty ("fileBytes", (juce::int64) in.fileBytes);
    root->setProperty ("version", in.version);
    root->setProperty ("embedded", in.embedded);
    root->setProperty ("name", utf8 (in.name));
    root->setProperty ("vendor", utf8 (in.vendor));
    root->setProperty ("comment", utf8 (in.comment));
    root->setProperty ("imageBytes", (juce::int64) in.imageBytes);
    root->setProperty ("layoutBytes", (juce::int64) in.layoutBytes);
    juce::Array<juce::var> list;
    for (const auto& entry : in.list)
        list.add (utf8 (entry));
    // Set after the loop because juce::var copies the array; entries added later would not reach
    // the object. The same holds for the samples and groups below.
    root->setProperty ("list", list);
    root->setProperty ("parameters", fieldObject (in.params));

    juce::Array<juce::var> groups;
    for (const auto& group : in.groups)
    {
        auto g = std::make_unique<juce::DynamicObject>();
        g->setProperty ("name", utf8 (group.name));
        g->setProperty ("parameters", fieldObject (group.params));
        juce::Array<juce::var> samples;
        for (const auto& sample : group.samples)
        {
            auto s = std::make_unique<juce::DynamicObject>();
            s->setProperty ("name", utf8 (sample.name));
            // A sample has either a "record" or a "path" key, depending on the instrument's
            // embedded flag.
            if (in.embedded)
            {
                auto r = std::make_unique<juce::DynamicObject>();
                r->setProperty ("offset", (juce::int64) sample.recordOffset);
                r->setProperty ("shared", sample.sharesRecord);
                r->setProperty ("bytes", (juce::int64) sample.recordBytes);
                r->setProperty ("format", sample.record.format);
                r->setProperty ("sampleRate", sample.record.sampleRate);
                r->setProperty ("channels", sample.record.channelCount);
                r->setProperty ("frames", (juce::int64) sample.record.frameCount);
                s->setProperty ("record", juce::var (r.release()));
            }
            else
            {
                s->setProperty ("path", utf8 (sample.path));
            }
            // The key is present for each sample: an empty var is written as null, so readers can
            // test for null instead of a missing key.
            s->setProperty ("problem", sample.problem.empty() ? juce::var() : juce::var (utf8 (sample.problem)));
            s->setProperty ("parameters", fieldObject (sample.params));
            samples.add (juce::var (s.release()));
        }
        g->setProperty ("samples", samples);
        groups.add (juce::var (g.release()));
    }
    root->setProperty ("groups", groups);
    root->setProperty ("trailingBytes", (juce::int64) in.trailingBytes);
    root->setProperty ("complete", in.complete());
    // The two error keys exist only when "complete" is false.
    if (! in.complete())
    {
        root->setProperty ("error", utf8 (in.error));
        root->setProperty ("errorOffset", (juce::int64) in.errorOffset);
    }
    return juce::JSON::toString (juce::var (root.release())).toStdString() + "\n";
}
} // namespace qse
