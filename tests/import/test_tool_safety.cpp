// qse-tool on the sound files collections hold, and the ways it protects the
// user's work: safe replacement, unique embedded names, values checked before
// anything is written, and clear refusals.
#include "ImportRig.h"

#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "QseSummary.h"
#include "QseWriter.h"
#include "engine/MInstrument.h"
#include "engine/MParameterFields.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace qsptest;

namespace
{
// Half a second of sound. The expression 441.0 / rate used below is 0.01, the same figure the
// shorter 1000-frame fixtures pass directly.
constexpr int rate = 44100;
constexpr int soundFrames = 22050;

/** Writes the sine through one of JUCE's writers (FLAC, AIFF, Ogg Vorbis). */
void writeWithJuce (juce::AudioFormat& format, const std::string& path, int channels, int bits)
{
    const juce::File file (juce::String::fromUTF8 (path.c_str()));
    // FileOutputStream appends to a file that already exists, and the format test writes each file
    // twice, once per storage mode. Without the delete, the second round would put a new file
    // behind the old one.
    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    // The writer takes over the stream, and its destructor at the end of this function finishes
    // and closes the file. The sound is therefore complete on disk when the caller hands the path
    // to the tool.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, rate, (unsigned) channels, bits, {}, 0));
    // An ASSERT here leaves only this helper, not the calling test. The failure is still recorded,
    // and the caller then goes on to its next step.
    ASSERT_NE (writer, nullptr) << path;
    juce::AudioBuffer<float> buffer (channels, soundFrames);
    const auto sine = sineSamples (soundFrames, 1, 441.0 / rate);
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, sine.data(), soundFrames);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, soundFrames));
}

// The bit depth is given twice, inside the format body and as the argument that packs the samples.
// The two must agree, or the header would describe other data than the file holds.
Bytes plainPcm (const std::vector<float>& samples, Bytes format, int bits)
{
    return riffWave ({ WavChunk ("fmt ", std::move (format)), WavChunk ("data", pcmBytes (samples, bits)) });
}

// The extra parameters are pasted directly behind the rootKey value, so a non-empty text must
// start with a comma. Nothing is escaped, so the file name must hold no quotes or backslashes.
std::string oneSampleJson (const std::string& file, bool embedded, const std::string& parameters = "")
{
    return std::string ("{ \"embedded\": ") + (embedded ? "true" : "false") + ", \"groups\": [ { \"samples\": [ { \"file\": \""
         + file + "\", \"parameters\": { \"rootKey\": 60" + parameters + " } } ] } ] }";
}

std::string writeText (const TempFolder& folder, const std::string& name, const std::string& text)
{
    return folder.write (name, Bytes (text.begin(), text.end()));
}

// Description, sounds and result share one folder, so the JSON can name sounds by relative path.
// Each call overwrites d.json; only the output name keeps the results of several calls apart.
ToolRun create (const TempFolder& folder, const std::string& json, const std::string& out,
                const std::vector<std::string>& extra = {})
{
    std::vector<std::string> arguments { "create", writeText (folder, "d.json", json), folder.pathOf (out) };
    arguments.insert (arguments.end(), extra.begin(), extra.end());
    return runTool (arguments);
}

float decibels (float value)
{
    // The floor of 1.0e-9 turns silence into -180 dB instead of minus infinity, so differences
    // between two levels stay finite numbers.
    return 20.0f * std::log10 (std::max (value, 1.0e-9f));
}
} // namespace

// Each format is written from the same sine, made into an instrument and rendered, then compared
// with an instrument made from plain 16-bit PCM. This runs once with referenced and once with
// embedded samples, because the two modes store the sound differently.
TEST (ToolSoundFormats, EveryReadableFormatPlaysLikeTheSameSoundInPlainPcm)
{
    TempFolder folder;
    const auto sine = sineSamples (soundFrames, 1, 441.0 / rate);
    folder.write ("plain.wav", makeWav (WavSpec (16, 1, sine)));

    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        const char* name;
        const char* file;
        // Receives the bare file name. The lambdas that use folder.write pass it on as it is,
        // while those that use a JUCE writer must first turn it into a full path.
        std::function<void (const std::string&)> make;
    };
    const Case cases[] = {
        { "extensible 24-bit", "ext24.wav", [&] (auto& p) { folder.write (p, plainPcm (sine, extensibleFmtBody (1, 1, rate, 24, 24), 24)); } },
        { "float", "float.wav",
          [&] (auto& p) { folder.write (p, riffWave ({ WavChunk ("fmt ", fmtBody (3, 1, rate, 4, 32)), WavChunk ("data", [&] {
                                                            // Called on the spot to build the data chunk. Each
                                                            // float is copied into an integer and written lowest
                                                            // byte first, as WAV requires, whatever the byte
                                                            // order of the host: 1.0f is 0x3F800000 and becomes
                                                            // 00 00 80 3F.
                                                            Bytes out;
                                                            for (float v : sine)
                                                            {
                                                                std::uint32_t bits;
                                                                std::memcpy (&bits, &v, 4);
                                                                for (int i = 0; i < 4; ++i)
                                                                    out.push_back ((std::uint8_t) (bits >> (8 * i)));
                                                            }
                                                            return out;
                                                        }()) })); } },
        // 16-bit instruments read no 32-bit integer data: such files are converted.
        { "32-bit integer", "int32.wav", [&] (auto& p) { folder.write (p, makeWav (WavSpec (32, 1, sine))); } },
        { "FLAC", "s.flac", [&] (auto& p) { writeWithJuce (flac, folder.pathOf (p), 1, 24); } },
        { "AIFF", "s.aiff", [&] (auto& p) { writeWithJuce (aiff, folder.pathOf (p), 1, 16); } },
        { "Ogg Vorbis", "s.ogg", [&] (auto& p) { writeWithJuce (ogg, folder.pathOf (p), 1, 16); } },
        // Chosen by content: a FLAC file that claims to be a WAV file.
        { "FLAC named .wav", "flac.wav", [&] (auto& p) { writeWithJuce (flac, folder.pathOf (p), 1, 16); } },
    };

    for (const bool embedded : { false, true })
    {
        ASSERT_EQ (create (folder, oneSampleJson ("plain.wav", embedded), "plain.qse").exitCode, 0);
        // Key 60 is the rootKey that oneSampleJson sets, so the sound plays at its recorded pitch.
        // The reference is rendered anew for each storage mode, so like is compared with like.
        const auto reference = renderNote (folder.pathOf ("plain.qse"), 60, 127, 8000, 8000);
        ASSERT_TRUE (reference.loaded);
        const float referencePeak = peakOf (reference.left);
        // Guards the comparison below: if the reference were silent, a silent result would match
        // it at -180 dB and every format would seem to work.
        ASSERT_GT (referencePeak, 0.1f);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (embedded ? ", embedded" : ", referenced"));
            c.make (c.file);
            // Keeps the whole sound name and adds a mode suffix, giving ext24.wav.qse and
            // ext24.wav.e.qse, so no case can pass by loading the result of another.
            const auto out = std::string (c.file) + (embedded ? ".e.qse" : ".qse");
            const auto run = create (folder, oneSampleJson (c.file, embedded), out);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            const auto played = renderNote (folder.pathOf (out), 60, 127, 8000, 8000);
            ASSERT_TRUE (played.loaded);
            // Half a decibel is a factor of about 1.06. That leaves room for rounding at different
            // bit depths and for lossy Vorbis, yet catches a wrong scale, since a factor of two
            // would show as 6 dB.
            EXPECT_NEAR (decibels (peakOf (played.left)), decibels (referencePeak), 0.5f);

            const auto report = qse::inspectInstrument (folder.pathOf (out));
            ASSERT_EQ (report.groups.size(), 1u);
            EXPECT_EQ (report.groups[0].samples[0].problem, "");
            // The end frame is the last one played, not one past it, so 22050 frames give 22049.
            // This shows that decoding and conversion neither dropped nor padded frames.
            EXPECT_EQ (report.groups[0].samples[0].params.endFrame, (std::uint64_t) soundFrames - 1);
        }
    }
}

// With more than two channels the tool must not choose by itself: it refuses and points to the
// option, refuses pairs the file cannot supply, and accepts a valid pair in the order given.
TEST (ToolSoundFormats, MoreThanTwoChannelsNeedAPairThatTheFileHas)
{
    TempFolder folder;
    std::vector<float> quad;
    const auto sine = sineSamples (soundFrames, 1, 441.0 / rate);
    for (float v : sine)
        quad.insert (quad.end(), { 0.0f, 0.0f, 0.0f, v }); // only channel 4 sounds
    folder.write ("quad.wav", makeWav (WavSpec (16, 4, quad)));

    for (const bool embedded : { false, true })
    {
        SCOPED_TRACE (embedded ? "embedded" : "referenced");
        const auto json = oneSampleJson ("quad.wav", embedded);
        const auto refused = create (folder, json, "q.qse");
        EXPECT_EQ (refused.exitCode, 1);
        EXPECT_NE (refused.output.find ("quad.wav\" has 4 channels"), std::string::npos) << refused.output;
        EXPECT_NE (refused.output.find ("--channels"), std::string::npos);

        // Channels count from 1, so 5 is the first number that a four-channel file lacks. The
        // second call covers text that is not a pair of numbers at all.
        EXPECT_EQ (create (folder, json, "q.qse", { "--channels", "3,5" }).exitCode, 1);
        EXPECT_EQ (create (folder, json, "q.qse", { "--channels", "x" }).exitCode, 1);

        const auto picked = create (folder, json, "q.qse", { "--channels", "3,4" });
        ASSERT_EQ (picked.exitCode, 0) << picked.output;
        const auto played = renderNote (folder.pathOf ("q.qse"), 60, 127, 8000, 8000);
        ASSERT_TRUE (played.loaded);
        // The pair 3,4 puts silent channel 3 on the left and sounding channel 4 on the right.
        // Checking both sides catches a swapped pair, a mix of the channels and a count that
        // starts at 0.
        EXPECT_LT (peakOf (played.left), 1.0e-4f);
        EXPECT_GT (peakOf (played.right), 0.1f);
    }
}

TEST (ToolProtection, AFailedRunLeavesTheInstrumentThatWasThere)
{
    TempFolder folder;
    folder.write ("a.wav", makeWav (WavSpec (16, 1, sineSamples (1000, 1, 0.01))));
    ASSERT_EQ (create (folder, oneSampleJson ("a.wav", true), "i.qse").exitCode, 0);
    const auto good = qse::inspectInstrument (folder.pathOf ("i.qse"));
    ASSERT_TRUE (good.complete());

    // One failure found before writing, one in the middle of writing records.
    EXPECT_EQ (create (folder, oneSampleJson ("absent.wav", true), "i.qse").exitCode, 1);

    auto instrument = qse::newInstrument();
    instrument.embedded = true;
    instrument.groups.push_back (qse::newGroup ("G"));
    // The broken entry is a copy of one read from the real a.wav, so its description is valid and
    // only its source path leads nowhere. It stands second so that a good record comes before the
    // failure.
    qse::SampleEntry first, broken;
    std::string error;
    ASSERT_TRUE (qse::sampleFromWav (folder.pathOf ("a.wav"), "a", first, error));
    broken = first;
    broken.name = "b";
    broken.sourceWav = folder.pathOf ("vanished.wav");
    instrument.groups[0].samples = { first, broken };
    EXPECT_FALSE (qse::writeInstrument (instrument, folder.pathOf ("i.qse"), error));
    EXPECT_NE (error.find ("vanished.wav"), std::string::npos) << error;

    const auto after = qse::inspectInstrument (folder.pathOf ("i.qse"));
    EXPECT_TRUE (after.complete());
    // The earlier instrument must still be complete and have the same fileBytes as before both
    // failed runs. The loop below also checks that no temporary .partial file stays behind in the
    // folder.
    EXPECT_EQ (after.fileBytes, good.fileBytes);
    for (const auto& entry : std::filesystem::directory_iterator (folder.path()))
        EXPECT_EQ (entry.path().filename().string().find (".partial"), std::string::npos) << entry.path();
}

TEST (ToolProtection, EmbeddedSamplesOfOneFileNameKeepTheirOwnSounds)
{
    TempFolder folder;
    std::filesystem::create_directories (folder.path() / "soft");
    std::filesystem::create_directories (folder.path() / "hard");
    folder.write ("soft/C4.wav", makeWav (WavSpec (16, 1, sineSamples (1000, 1, 0.01, 0.1f))));
    folder.write ("hard/C4.wav", makeWav (WavSpec (16, 1, sineSamples (1000, 1, 0.01, 0.9f))));
    // Velocities up to 63 play the soft file and those from 64 the hard one. The third entry names
    // the hard file again for keys from 100 up, to show that sharing goes by the file and not by
    // its bare name.
    const auto json = R"({ "embedded": true, "groups": [ { "samples": [
        { "file": "soft/C4.wav", "parameters": { "highVelocity": 63 } },
        { "file": "hard/C4.wav", "parameters": { "lowVelocity": 64 } },
        { "file": "hard/C4.wav", "parameters": { "lowKey": 100 } } ] } ] })";
    const auto run = create (folder, json, "layers.qse");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto report = qse::inspectInstrument (folder.pathOf ("layers.qse"));
    ASSERT_TRUE (report.complete()) << report.error;
    const auto& samples = report.groups[0].samples;
    ASSERT_EQ (samples.size(), 3u);
    EXPECT_EQ (samples[0].name, "C4.wav");
    // The second, different C4.wav gets its number before the extension. The third entry repeats
    // that file, so it takes over the name and does not become a "C4 3.wav".
    EXPECT_EQ (samples[1].name, "C4 2.wav");
    EXPECT_FALSE (samples[1].sharesRecord);
    EXPECT_TRUE (samples[2].sharesRecord); // the same file again is one record
    EXPECT_EQ (samples[2].name, "C4 2.wav");

    // At key 60 the third entry is out of range, so velocity 40 reaches only the soft sample and
    // 127 only the hard one. Their sources were made with 0.1 and 0.9; had one sound replaced the
    // other, the peaks would not lie that far apart.
    const auto soft = renderNote (folder.pathOf ("layers.qse"), 60, 40, 800, 800);
    const auto hard = renderNote (folder.pathOf ("layers.qse"), 60, 127, 800, 800);
    EXPECT_GT (peakOf (hard.left), 3.0f * peakOf (soft.left));
}

TEST (ToolProtection, ValuesThePlayerCannotPlayAreErrorsNamingSampleAndField)
{
    TempFolder folder;
    folder.write ("s.wav", makeWav (WavSpec (16, 1, sineSamples (1000, 1, 0.01))));
    struct Case
    {
        const char* json;
        // Texts that must all appear in the output, so that a message has to say both where the
        // bad value is and what is wrong with it.
        std::vector<const char*> reasons;
    };
    // The sound has 1000 frames, numbered 0 to 999, so endFrame 1000 is the first value out of
    // range, just as rootKey 128 is one above the highest MIDI key. The last case leaves out
    // "embedded", which shows that samples are referenced by default.
    const Case cases[] = {
        { R"({ "groups": [ { "samples": [ { "file": "s.wav", "parameters": { "lowKey": 70, "highKey": 60 } } ] } ] })",
          { "sample \"s.wav\"", "\"lowKey\" 70 is above \"highKey\" 60" } },
        { R"({ "groups": [ { "samples": [ { "file": "s.wav", "parameters": { "gainDb": 500 } } ] } ] })",
          { "sample \"s.wav\"", "\"gainDb\" is 500" } },
        { R"({ "groups": [ { "samples": [ { "file": "s.wav", "parameters": { "loopMode": "loop", "loopStart": 10, "loopEnd": 5000 } } ] } ] })",
          { "sample \"s.wav\"", "\"loopEnd\"", "1000 frames" } },
        { R"({ "groups": [ { "samples": [ { "file": "s.wav", "parameters": { "endFrame": 1000 } } ] } ] })",
          { "sample \"s.wav\"", "\"endFrame\" 1000" } },
        { R"({ "groups": [ { "samples": [ { "file": "s.wav", "parameters": { "rootKey": 128 } } ] } ] })",
          { "\"rootKey\" is 128" } },
        { R"({ "groups": [ { "name": "Hits", "parameters": { "lowVelocity": 90, "highVelocity": 10 } } ] })",
          { "group \"Hits\"", "\"lowVelocity\" 90" } },
        { R"({ "parameters": { "polyphonySetting": 0 } })", { "the instrument", "\"polyphonySetting\" is 0" } },
        { R"({ "groups": [ { "samples": [ { "file": "s.wav", "parameters": { "loopMode": "sideways" } } ] } ] })",
          { "\"loopMode\"", "cannot hold \"sideways\"" } },
        { R"({ "groups": [ { "samples": [ { "file": "s.wav", "name": "other.wav" } ] } ] })",
          { "sample \"s.wav\"", "\"name\" is for embedded samples only" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto run = create (folder, c.json, "bad.qse");
        EXPECT_EQ (run.exitCode, 1);
        for (const char* reason : c.reasons)
            EXPECT_NE (run.output.find (reason), std::string::npos) << run.output;
        // The refusal must come before any output exists. All cases share this name, so a file
        // written by one of them would be noticed at once.
        EXPECT_FALSE (std::filesystem::exists (folder.path() / "bad.qse"));
    }
}

TEST (ToolProtection, ModesTakeTheirNamesAndNumbers)
{
    TempFolder folder;
    folder.write ("s.wav", makeWav (WavSpec (16, 1, sineSamples (1000, 1, 0.01))));
    // Mixes both spellings on purpose: filterType and loopCrossfade are given as numbers, the
    // other modes as names. The report holds numbers for all of them, for example "roundRobin" as
    // 1 and "oneShot" as 1.
    const auto json = R"({ "parameters": { "voiceMode": "Legato", "filterType": 2 },
        "groups": [ { "parameters": { "selection": "roundRobin", "activation": "note" },
                      "samples": [ { "file": "s.wav", "parameters": { "loopMode": "oneShot", "loopCrossfade": 1 } } ] } ] })";
    const auto run = create (folder, json, "m.qse");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = qse::inspectInstrument (folder.pathOf ("m.qse"));
    EXPECT_EQ (report.params.voiceMode, 2);
    EXPECT_EQ (report.params.filterType, 2);
    EXPECT_EQ (report.groups[0].params.selection, 1);
    EXPECT_EQ (report.groups[0].params.activation, 2);
    EXPECT_EQ (report.groups[0].samples[0].params.loopMode, 1);
    EXPECT_EQ (report.groups[0].samples[0].params.loopCrossfade, 1);
}

TEST (ToolCommands, InfoRefusesFilesThatAreNotInstrumentsAndFieldsListsEveryField)
{
    TempFolder folder;
    // An empty file has no header to read, while the second has a RIFF tag and a zero size but no
    // content. Both must get the same plain refusal.
    for (const auto& bytes : { Bytes {}, Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0 } })
    {
        const auto path = folder.write ("x.bin", bytes);
        const auto run = runTool ({ "info", path });
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_NE (run.output.find ("is not an instrument file"), std::string::npos) << run.output;
        // No part of the usual summary may be printed ahead of the refusal.
        EXPECT_EQ (run.output.find ("polyphony"), std::string::npos);
    }
    EXPECT_EQ (runTool ({ "info", folder.pathOf ("absent.qse") }).exitCode, 1);

    const auto fields = runTool ({ "fields" });
    ASSERT_EQ (fields.exitCode, 0);
    EXPECT_NE (fields.output.find ("loopMode  0 to 2; default loop when the file has one, else noLoop; names 0 \"noLoop\", 1 \"oneShot\", 2 \"loop\""),
               std::string::npos) << fields.output;
    EXPECT_NE (fields.output.find ("gainDb  -144 to 24 dB; default 0"), std::string::npos);
    // Walks the same field tables the engine declares, so a field added there without a line in
    // the tool's listing fails here.
    for (const auto& list : { MParameterFields::of<MInstrumentParams>(), MParameterFields::of<MGroupParams>(),
                              MParameterFields::of<MSampleParams>() })
        for (const auto& field : list)
        {
            if (field.type == MFieldType::bytes)
                continue;
            // The two spaces on either side match the layout of the listing and keep a name from
            // being found inside a longer one or in the describing text.
            EXPECT_NE (fields.output.find ("  " + std::string (field.name) + "  "), std::string::npos) << field.name;
        }
}
