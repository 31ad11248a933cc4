// The instrument file tool: the table of field names, JSON descriptions made into
// files the engine loads, and the report of what a file holds.
#include "support/ChildProcess.h"
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "QseDescription.h"
#include "QseSummary.h"
#include "engine/MInstrument.h"
#include "engine/MParameterFields.h"
#include "engine/MSample.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace qsptest;

namespace
{
// Parses the JSON, writes the instrument and returns the path of the file, or an empty string with
// the reason in error. The || stops at the first failure, so nothing is written from a description
// that did not parse. The temporary folder is passed as the place where relative names in the JSON
// start.
std::string createFromJson (const TempFolder& folder, const std::string& json, std::string& error)
{
    // The instrument goes into a folder below the one the JSON names start from, so stored names
    // have to be rewritten: wav/c4.wav seen from out/ is ../wav/c4.wav.
    const auto out = folder.pathOf ("out/i.qse");
    std::filesystem::create_directories (std::filesystem::path (out).parent_path());
    qse::InstrumentEntry instrument;
    if (! qse::parseDescription (json, utf8Path (folder.path()), out, instrument, error) || ! qse::writeInstrument (instrument, out, error))
        return {};
    return out;
}
} // namespace

// The offsets are plain numbers because the parameter blocks lie in the file as a whole: a member
// that moved would give a different meaning to files already written. This test is meant to fail
// on such a move.
TEST (InstrumentFileFields, TheTablesNameEveryFieldWithItsOffsetAndType)
{
    struct Case
    {
        std::span<const MParameterField> fields;
        const char* name;
        size_t offset;
        MFieldType type;
    };
    const Case cases[] = {
        { MParameterFields::instrument, "polyphonySetting", 28, MFieldType::i32 },
        { MParameterFields::instrument, "panelColour", 100, MFieldType::u32 },
        { MParameterFields::instrument, "reverbMix", 188, MFieldType::f32 },
        { MParameterFields::instrument, "unused88", 88, MFieldType::bytes },
        { MParameterFields::group, "active", 88, MFieldType::i32 },
        { MParameterFields::group, "transpose", 92, MFieldType::f32 },
        { MParameterFields::sample, "loopEnd", 48, MFieldType::u64 },
        { MParameterFields::sample, "loopCrossfade", 96, MFieldType::i32 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto* field = MParameterFields::find (c.fields, c.name);
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->offset, c.offset);
        EXPECT_EQ (field->type, c.type);
    }
    // A name the table lacks yields null, which callers have to check before they use the field.
    EXPECT_EQ (MParameterFields::find (MParameterFields::group, "polyphony"), nullptr);
}

// A value the field cannot hold must be refused with false, not rounded, wrapped or clamped to
// fit.
TEST (InstrumentFileFields, StoresTakeOnlyValuesTheFieldCanHold)
{
    struct Case
    {
        const char* name;
        double value;
        bool stored;
    };
    // A signed 32-bit field ends at 2147483647, so -2147483648 is stored and 2147483648 is not;
    // 60.5 is refused because the key is a whole number. loopStart takes 4294967296, which needs
    // more than 32 bits, but neither -1 nor 2^64, one above the largest 64-bit value. 1e39 exceeds
    // the largest float, about 3.4e38. The field "reserved" is in the table and still takes
    // nothing, not even 0.
    const Case cases[] = {
        { "rootKey", 60, true },          { "rootKey", 60.5, false },      { "rootKey", -2147483648.0, true },
        { "rootKey", 2147483648.0, false }, { "loopStart", 4294967296.0, true }, { "loopStart", -1, false },
        { "loopStart", 18446744073709551616.0, false }, { "gainDb", -6.5, true }, { "gainDb", 1e39, false },
        { "gainDb", NAN, false },         { "reserved", 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + " " + std::to_string (c.value));
        MSampleParams block {};
        const auto* field = MParameterFields::find (MParameterFields::sample, c.name);
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (MParameterFields::store (&block, *field, c.value), c.stored);
        // The exact comparison works because these values survive the round trip: -6.5 has an
        // exact float form, while 0.1 would come back slightly changed.
        if (c.stored)
        {
            EXPECT_EQ (MParameterFields::load (&block, *field), c.value);
        }
    }
}

TEST (InstrumentFileFields, ARelaxedBlockCopyEqualsAPlainOne)
{
    MInstrumentParams source;
    auto* bytes = reinterpret_cast<uint8_t*> (&source);
    // Neighbouring bytes differ (3, 10, 17 and so on, modulo 256), so a piece that is skipped or
    // lands in the wrong place shows up.
    for (size_t i = 0; i < sizeof (source); ++i)
        bytes[i] = (uint8_t) (i * 7 + 3);
    MInstrumentParams copy {};
    MParameterFields::copyBlockRelaxed (copy, source);
    // Compares bytes and not members, since the pattern may form floats that are NaN and equal
    // nothing. This also covers the unused bytes of the block.
    EXPECT_EQ (std::memcmp (&copy, &source, sizeof (source)), 0);
}

TEST (InstrumentFileDescription, AJsonDescriptionBecomesTheInstrumentItDescribes)
{
    TempFolder folder;
    std::filesystem::create_directories (folder.path() / "wav");
    folder.write ("wav/c4.wav", makeWav (WavSpec (16, 1, sineSamples (300, 1, 0.01))));
    WavSpec looped (16, 2, sineSamples (400, 2, 0.02));
    looped.unityNote = 64;
    looped.loops = { { 100, 350 } };
    folder.write ("wav/e4.wav", makeWav (looped));
    folder.write ("layout.xml", { '<', 'p', 'l', 'a', 'y', 'e', 'r', '/', '>' });
    folder.write ("back.png", { 0x89, 'P', 'N', 'G' });

    for (const bool embedded : { false, true })
    {
        SCOPED_TRACE (embedded ? "embedded" : "referenced");
        const std::string json = std::string (R"({
            "embedded": )") + (embedded ? "true" : "false") + R"(,
            "name": "Demo", "vendor": "Brantwell", "comment": "made by a test",
            "image": "back.png", "layout": "layout.xml", "list": ["x"],
            "parameters": { "polyphonySetting": 8, "diskStreamingSetting": false, "panelColour": "0xFF336699", "gainDb": -2.5 },
            "groups": [
                { "name": "Low", "parameters": { "lowKey": 21, "active": 1 },
                  "samples": [ { "file": "wav/c4.wav", "parameters": { "highKey": 62, "rootKey": 60 } },
                               { "file": "wav/e4.wav" } ] },
                { "name": "Again", "samples": [ { "file": "wav/c4.wav" } ] }
            ] })";
        std::string error;
        const auto path = createFromJson (folder, json, error);
        ASSERT_FALSE (path.empty()) << error;

        MInstrument instrument;
        ASSERT_TRUE (instrument.load (path));
        EXPECT_EQ (instrument.name(), "Demo");
        EXPECT_EQ (instrument.comment(), "made by a test");
        EXPECT_EQ (instrument.layoutXml(), "<player/>");
        EXPECT_EQ (instrument.backgroundImage().size(), 4u);
        EXPECT_EQ (instrument.parameters().polyphony, 8);
        EXPECT_EQ (instrument.parameters().diskStreaming, 0);
        EXPECT_EQ (instrument.parameters().panelColour, 0xFF336699u);
        EXPECT_FLOAT_EQ (instrument.parameters().gainDb, -2.5f);
        EXPECT_FLOAT_EQ (instrument.parameters().reverbSize, 0.6f); // the default of a new instrument

        ASSERT_EQ (instrument.groupCount(), 2);
        const auto& low = *instrument.groupAt (0);
        EXPECT_EQ (low.params.lowKey, 21);
        EXPECT_EQ (low.params.highKey, 127);
        EXPECT_TRUE (instrument.isGroupActive (&low));
        ASSERT_EQ (low.sampleCount(), 2);
        EXPECT_EQ (low.sampleAt (0)->params.highKey, 62);
        EXPECT_EQ (low.sampleAt (0)->params.endFrame, 299u);
        // Loop and root key come from the file's "smpl" chunk.
        const auto& e4 = low.sampleAt (1)->params;
        EXPECT_EQ (e4.rootKey, 64);
        EXPECT_EQ (e4.loopMode, 2);
        EXPECT_EQ (e4.loopStart, 100u);
        EXPECT_EQ (e4.loopEnd, 350u);
        EXPECT_EQ (instrument.groupAt (1)->sampleCount(), 1);

        // The same WAV twice is one shared record.
        const auto inspection = qse::inspectInstrument (path);
        ASSERT_TRUE (inspection.complete()) << inspection.error;
        EXPECT_EQ (inspection.groups[1].samples[0].sharesRecord, embedded);
        if (! embedded)
        {
            EXPECT_EQ (inspection.groups[0].samples[0].name, "../wav/c4.wav");
        }
    }
}

// A mistake must stop the whole description, and the message has to name it. Unknown entries are
// errors and are not skipped, so a misspelt "nmae" cannot go unnoticed. The text 0x1G fails as a
// whole instead of being read as 1 up to the bad letter.
TEST (InstrumentFileDescription, MistakesInADescriptionAreReported)
{
    struct Case
    {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        { "{ \"name\": ", "not valid JSON" },
        { "[]", "must be a JSON object" },
        { R"({ "nmae": "x" })", "unknown entry \"nmae\"" },
        { R"({ "parameters": { "polyphony2": 3 } })", "no parameter \"polyphony2\"" },
        { R"({ "parameters": { "reserved": 3 } })", "no parameter \"reserved\"" },
        { R"({ "parameters": { "polyphonySetting": 2.5 } })", "cannot hold 2.5" },
        { R"({ "parameters": { "gainDb": "loud" } })", "cannot hold" },
        { R"({ "groups": [ { "parameters": { "selection": "0x1G" } } ] })", "cannot hold" },
        { R"({ "groups": [ { "samples": [ { "file": "absent.wav" } ] } ] })", "cannot read" },
        { R"({ "groups": [ { "samples": [ { "name": "no file" } ] } ] })", "must be an object with a \"file\"" },
        { R"({ "layout": "absent.xml" })", "cannot read \"absent.xml\"" },
        { R"({ "name": 5 })", "\"name\" must be a string" },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        std::string error;
        EXPECT_TRUE (createFromJson (folder, c.json, error).empty());
        // Looks for a part of the message only, so the wording around it may change.
        EXPECT_NE (error.find (c.reason), std::string::npos) << error;
    }
}

TEST (InstrumentFileDescription, FifosNamedAsPicturesLayoutsOrSamplesAreFilesThatCannotBeRead)
{
    // Reading a FIFO once waited for a writer for ever, so the tool runs in a child.
    QSP_EXPECT_SUCCEEDS_IN_CHILD (60, []
    {
        // The child answers with a number: 0 for success, 1 for a wrong result after a line on
        // stderr, and 2 if a FIFO could not be made.
        TempFolder folder;
        for (const char* name : { "pipe.png", "pipe.xml", "pipe.wav" })
            if (::mkfifo (folder.pathOf (name).c_str(), 0600) != 0)
                return 2;
        const char* const descriptions[] = {
            R"({ "image": "pipe.png" })",
            R"({ "layout": "pipe.xml" })",
            R"({ "groups": [ { "samples": [ { "file": "pipe.wav" } ] } ] })",
        };
        for (const char* json : descriptions)
        {
            std::string error;
            if (! createFromJson (folder, json, error).empty() || error.find ("cannot read") == std::string::npos)
                return std::fprintf (stderr, "%s: %s\n", json, error.c_str()), 1;
        }

        // A description that names the FIFO is refused, so this instrument is built directly to
        // get such a name into a file.
        auto referenced = smallInstrument (false);
        referenced.groups.push_back (qse::newGroup ("G"));
        referenced.groups[0].samples = { namedSample ("pipe.wav") };
        // The instrument file itself is whole, so the report must be complete and the problem must
        // be noted on the sample alone.
        const auto report = qse::inspectInstrument (writeQse (folder.pathOf ("r.qse"), referenced));
        if (! report.complete() || report.groups[0].samples[0].problem != "not a regular file")
            return std::fprintf (stderr, "the report does not say the sample is no regular file\n"), 1;
        // Here the FIFO takes the place of the instrument file, which must end in an error and not
        // in a wait.
        if (qse::inspectInstrument (folder.pathOf ("pipe.wav")).error != "cannot open the file")
            return std::fprintf (stderr, "a FIFO was inspected as an instrument\n"), 1;
        return 0;
    });
}

// Each case spoils a valid instrument so that its file could not be read back as it was meant. The
// writer has to return false and give a reason.
TEST (InstrumentFileDescription, TheWriterRefusesWhatTheReaderWouldReject)
{
    struct Case
    {
        const char* what;
        std::function<void (qse::InstrumentEntry&)> edit;
    };
    // 1024 letters leave no room for the zero byte within the 1024 bytes a text may take. A zero
    // inside the vendor would end it after "a" on reading, and "b" would be taken for the start of
    // what follows; the length 3 keeps that zero in the string. Embedded samples of one name share
    // one record, so two different sounds named "a" cannot both be stored.
    const Case cases[] = {
        { "name of 1024 bytes", [] (auto& i) { i.name = std::string (1024, 'n'); } },
        { "vendor holding a zero byte", [] (auto& i) { i.vendor = std::string ("a\0b", 3); } },
        { "sample name of 1024 bytes", [] (auto& i) { i.groups[0].samples[0].name = std::string (1024, 's'); } },
        { "one name for two sounds", [] (auto& i) { i.groups[0].samples.push_back (recordSample ("a", 3, 1, 2, 9)); } },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instrument = smallInstrument (true);
        instrument.groups.push_back (qse::newGroup ("G"));
        // The edits reach into groups[0].samples[0], so it must exist before they run. It is also
        // the first of the two sounds named "a".
        instrument.groups[0].samples.push_back (recordSample ("a", 3));
        c.edit (instrument);
        std::string error;
        EXPECT_FALSE (qse::writeInstrument (instrument, folder.pathOf ("i.qse"), error));
        EXPECT_FALSE (error.empty());
    }
}

// Inspects three files in turn: one that refers to a good, a missing and an unreadable WAV, one
// with embedded records, and the latter again with its end cut off. The first two count as
// complete despite their unusable samples, because complete speaks of the instrument file and not
// of the sounds.
TEST (InstrumentFileInspection, TheReportShowsRecordsMissingFilesAndWhereAFileBreaksOff)
{
    TempFolder folder;
    folder.write ("here.wav", makeWav (WavSpec (16, 1, sineSamples (10, 1, 0.01))));
    folder.write ("junk.wav", { 'j', 'u', 'n', 'k' });

    auto referenced = smallInstrument (false);
    // Out of range on purpose: the report must show the stored 5000 beside the 1024 that the
    // engine would use.
    referenced.params.polyphonySetting = 5000;
    referenced.groups.push_back (qse::newGroup ("G"));
    referenced.groups[0].samples = { namedSample ("here.wav"), namedSample ("gone.wav"), namedSample ("junk.wav") };
    const auto referencedPath = writeQse (folder.pathOf ("r.qse"), referenced);

    const auto report = qse::inspectInstrument (referencedPath);
    ASSERT_TRUE (report.complete()) << report.error;
    ASSERT_EQ (report.groups[0].samples.size(), 3u);
    EXPECT_EQ (report.groups[0].samples[0].problem, "");
    EXPECT_EQ (report.groups[0].samples[1].problem, "missing on disk");
    EXPECT_EQ (report.groups[0].samples[2].problem, "not a readable WAV file");
    // The path is resolved against the folder of r.qse even when nothing is there, so the report
    // can tell where the file was expected.
    EXPECT_EQ (report.groups[0].samples[1].path, folder.pathOf ("gone.wav"));
    const auto text = qse::describeText (report);
    EXPECT_NE (text.find ("polyphonySetting 5000"), std::string::npos);
    EXPECT_NE (text.find ("polyphony 1024"), std::string::npos); // what loading makes of it
    // The two are gone.wav and junk.wav.
    EXPECT_NE (text.find ("2 of the samples cannot be played"), std::string::npos);

    auto embedded = smallInstrument (true);
    embedded.params.panelColour = 0xFF112233u;
    embedded.groups.push_back (qse::newGroup ("G"));
    // The first two agree in name and content and so need one record between them. The third has a
    // format that the report must flag as a problem of that sample.
    embedded.groups[0].samples = { recordSample ("a", 10, 2), recordSample ("a", 10, 2), recordSample ("b", 4, 1, 3) };
    const auto embeddedPath = writeQse (folder.pathOf ("e.qse"), embedded);

    const auto records = qse::inspectInstrument (embeddedPath);
    ASSERT_TRUE (records.complete()) << records.error;
    const auto& samples = records.groups[0].samples;
    // A 24-byte header and 10 frames of 2 channels at 2 bytes each, 64 bytes in all.
    EXPECT_EQ (samples[0].recordBytes, 24 + 10 * 2 * 2);
    EXPECT_TRUE (samples[1].sharesRecord);
    EXPECT_EQ (samples[1].recordOffset, samples[0].recordOffset);
    EXPECT_NE (samples[2].problem.find ("format 3"), std::string::npos);

    const auto json = juce::JSON::parse (juce::String (qse::describeJson (records)));
    // Compared as 64-bit numbers because the colour is 4279312947, above the largest signed 32-bit
    // value, and has to appear in the JSON as a positive number.
    EXPECT_EQ ((juce::int64) json["parameters"]["panelColour"], (juce::int64) 0xFF112233u);
    EXPECT_EQ ((int) json["groups"][0]["samples"][0]["record"]["channels"], 2);
    // The test sets no attackScale, so the 1.0 comes from the defaults of newGroup.
    EXPECT_DOUBLE_EQ ((double) json["groups"][0]["parameters"]["attackScale"], 1.0);
    EXPECT_TRUE ((bool) json["complete"]);

    auto cut = readBytes (embeddedPath);
    // Without its last ten bytes the file ends inside the last sample of its only group. Samples
    // are counted from 0, so the error must name sample 2.
    cut.resize (cut.size() - 10);
    const auto broken = qse::inspectInstrument (folder.write ("cut.qse", cut));
    EXPECT_FALSE (broken.complete());
    EXPECT_NE (broken.error.find ("sample 2 of group 0"), std::string::npos) << broken.error;
    EXPECT_NE (qse::describeText (broken).find ("MALFORMED"), std::string::npos);
}
