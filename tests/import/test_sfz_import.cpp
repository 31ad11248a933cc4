// SFZ files made here, one per family of opcodes, imported by the real tool and
// checked in the instrument it wrote; and the constructs it reports or refuses.
#include "ImportRig.h"

#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "QseSummary.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>

using namespace qsptest;

namespace
{
// A folder holding two sounds that can be told apart after import: looped.wav carries root 62 and
// a loop from 1000 to 3000, plain.wav has neither. The tests use this to see which file or which
// default reached a sample.
struct Fixture
{
    TempFolder folder;
    Fixture()
    {
        std::filesystem::create_directories (folder.path() / "wav");
        WavSpec looped (16, 1, sineSamples (4000, 1, 0.01));
        looped.unityNote = 62;
        looped.loops = { { 1000, 3000 } };
        folder.write ("wav/looped.wav", makeWav (looped));
        folder.write ("wav/plain.wav", makeWav (WavSpec (16, 1, sineSamples (4000, 1, 0.01))));
    }

    // Writes the text as t.sfz and imports it to t.qse beside it, so sample paths in the text
    // begin at the fixture's folder. Calling it again replaces t.sfz, and extra arguments follow
    // the two paths.
    ToolRun import (const std::string& sfz, const std::vector<std::string>& extra = {})
    {
        const auto path = folder.write ("t.sfz", Bytes (sfz.begin(), sfz.end()));
        std::vector<std::string> arguments { "import", path, folder.pathOf ("t.qse") };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        return runTool (arguments);
    }
};

// at() throws when the group or sample is missing, which fails the test where plain indexing would
// read past the end. The reference is valid as long as the report.
const MSampleParams& sampleOf (const qse::Inspection& report, std::size_t group, std::size_t sample)
{
    return report.groups.at (group).samples.at (sample).params;
}
} // namespace

TEST (SfzImport, EachFamilyOfOpcodesReachesTheInstrument)
{
    struct Case
    {
        const char* name;
        const char* sfz;
        // Runs once the import has succeeded and the samples have shown no problem, so it need
        // only look at values.
        std::function<void (const qse::Inspection&)> check;
    };
    const Case cases[] = {
        { "keys, velocities and root by name and number",
          "<region> sample=wav/plain.wav lokey=c#3 hikey=Db4 pitch_keycenter=e3 lovel=20 hivel=90",
          [] (auto& r) {
              const auto& p = sampleOf (r, 0, 0);
              // Middle C is c4 = 60, so c#3 is 49, Db4 is 61 and e3 is 52; letter case does not
              // matter.
              EXPECT_EQ (p.lowKey, 49); EXPECT_EQ (p.highKey, 61); EXPECT_EQ (p.rootKey, 52);
              EXPECT_EQ (p.lowVelocity, 20); EXPECT_EQ (p.highVelocity, 90);
          } },
        { "key sets range and root; the file's root with pitch_keycenter=sample",
          "<region> sample=wav/plain.wav key=67\n<region> sample=wav/looped.wav pitch_keycenter=sample",
          [] (auto& r) {
              EXPECT_EQ (sampleOf (r, 0, 0).lowKey, 67); EXPECT_EQ (sampleOf (r, 0, 0).rootKey, 67);
              // The 62 is stored in the sound file itself; nothing in the SFZ text mentions it.
              EXPECT_EQ (sampleOf (r, 0, 1).rootKey, 62);
          } },
        { "inheritance, #define and default_path",
          "<control> default_path=wav/\n#define $LOUD 3\n<global> volume=-6 pan=20\n<master> tune=10\n"
          "<group> volume=$LOUD\n<region> sample=plain.wav\n<region> sample=plain.wav volume=-1 pan=-100",
          [] (auto& r) {
              // The nearest header wins and values do not add up: the group's 3 replaces the
              // global -6. Pan comes down from the global header as 20 / 100 = 0.2.
              EXPECT_FLOAT_EQ (sampleOf (r, 0, 0).gainDb, 3.0f); EXPECT_FLOAT_EQ (sampleOf (r, 0, 0).pan, 0.2f);
              EXPECT_FLOAT_EQ (sampleOf (r, 0, 0).fineTuneCents, 10.0f);
              // The region's own opcodes override the group and the global header alike.
              EXPECT_FLOAT_EQ (sampleOf (r, 0, 1).gainDb, -1.0f); EXPECT_FLOAT_EQ (sampleOf (r, 0, 1).pan, -1.0f);
          } },
        { "tune, transpose and fixed pitch",
          "<region> sample=wav/plain.wav tune=-20 transpose=2 pitch_keytrack=0",
          [] (auto& r) { EXPECT_FLOAT_EQ (sampleOf (r, 0, 0).fineTuneCents, 180.0f); EXPECT_EQ (sampleOf (r, 0, 0).fixedPitch, 1); } },
        { "loops: the file's own, given points, one-shot, none",
          "<region> sample=wav/looped.wav\n<region> sample=wav/plain.wav loop_mode=loop_continuous loop_start=100 loop_end=1999\n"
          "<region> sample=wav/looped.wav loop_mode=one_shot\n<region> sample=wav/looped.wav loop_mode=no_loop offset=10 end=3000",
          [] (auto& r) {
              // Without any loop opcode the loop stored in the sound file is used.
              EXPECT_EQ (sampleOf (r, 0, 0).loopMode, 2); EXPECT_EQ (sampleOf (r, 0, 0).loopStart, 1000u);
              EXPECT_EQ (sampleOf (r, 0, 1).loopMode, 2); EXPECT_EQ (sampleOf (r, 0, 1).loopStart, 100u);
              // SFZ names the last frame inside the loop, the instrument the one after it: 1999 +
              // 1 = 2000.
              EXPECT_EQ (sampleOf (r, 0, 1).loopEnd, 2000u);
              // The file has a loop, but one_shot in the text overrules it.
              EXPECT_EQ (sampleOf (r, 0, 2).loopMode, 1);
              EXPECT_EQ (sampleOf (r, 0, 3).loopMode, 0); EXPECT_EQ (sampleOf (r, 0, 3).startFrame, 10u);
              EXPECT_EQ (sampleOf (r, 0, 3).endFrame, 3000u);
          } },
        { "amplitude envelope",
          "<region> sample=wav/plain.wav ampeg_attack=0.01 ampeg_decay=0.5 ampeg_sustain=50 ampeg_release=1.5",
          [] (auto& r) {
              const auto& p = sampleOf (r, 0, 0);
              // SFZ gives times in seconds and the instrument keeps milliseconds. A sustain of 50
              // % is 20 * log10 (0.5) = -6.02 dB.
              EXPECT_FLOAT_EQ (p.attackMs, 10.0f); EXPECT_FLOAT_EQ (p.decayMs, 500.0f);
              EXPECT_NEAR (p.sustainDb, -6.02f, 0.01f); EXPECT_FLOAT_EQ (p.releaseMs, 1500.0f);
          } },
        { "round robin in the order of positions",
          "<group> seq_length=2\n<region> sample=wav/plain.wav seq_position=2 volume=-2\n<region> sample=wav/looped.wav seq_position=1",
          [] (auto& r) {
              EXPECT_EQ (r.groups[0].params.selection, 1);
              // The region written second has position 1 and must come first. The loop of
              // looped.wav and the -2 dB of the other region show which is which.
              EXPECT_EQ (sampleOf (r, 0, 0).loopMode, 2); EXPECT_FLOAT_EQ (sampleOf (r, 0, 1).gainDb, -2.0f);
          } },
        { "random choice",
          "<region> sample=wav/plain.wav lorand=0 hirand=0.5\n<region> sample=wav/looped.wav lorand=0.5 hirand=1",
          [] (auto& r) { EXPECT_EQ (r.groups[0].params.selection, 3); EXPECT_EQ (r.groups[0].samples.size(), 2u); } },
        { "key switches, the default one active",
          "<global> sw_lokey=24 sw_hikey=25 sw_default=25\n<group> sw_last=24\n<region> sample=wav/plain.wav\n"
          "<group> sw_last=25\n<region> sample=wav/looped.wav",
          [] (auto& r) {
              ASSERT_EQ (r.groups.size(), 2u);
              EXPECT_EQ (r.groups[0].params.activation, 2); EXPECT_EQ (r.groups[0].params.switchNote, 24);
              // sw_default=25 picks the second group, so it starts active and the first one waits
              // for its key.
              EXPECT_EQ (r.groups[0].params.active, 0); EXPECT_EQ (r.groups[1].params.active, 1);
          } },
        { "release triggers play once",
          "<region> sample=wav/plain.wav\n<region> sample=wav/plain.wav trigger=release",
          [] (auto& r) {
              // The trigger belongs to the group, so one plain and one release region cannot share
              // a group.
              ASSERT_EQ (r.groups.size(), 2u);
              EXPECT_EQ (r.groups[1].params.releaseTrigger, 1); EXPECT_EQ (sampleOf (r, 1, 0).loopMode, 1);
          } },
        { "choke: a group and the group that stops it share one choke",
          "<region> sample=wav/plain.wav key=42 group=1\n<region> sample=wav/plain.wav key=46 group=2 off_by=1\n"
          "<region> sample=wav/plain.wav key=50 group=7",
          [] (auto& r) {
              EXPECT_NE (sampleOf (r, 0, 0).chokeGroup, 0);
              // off_by=1 ties group 2 to group 1, and the two must end up with one common number,
              // whichever it is.
              EXPECT_EQ (sampleOf (r, 0, 0).chokeGroup, sampleOf (r, 0, 1).chokeGroup);
              // No region names group 7 in off_by, so it stops nothing and gets no choke.
              EXPECT_EQ (sampleOf (r, 0, 2).chokeGroup, 0);
          } },
    };

    for (const bool embed : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (embed ? ", embedded" : ""));
            // Made anew on each pass, so a t.qse left by another case can never be the one
            // inspected.
            Fixture fixture;
            const auto run = fixture.import (c.sfz, embed ? std::vector<std::string> { "--embed" } : std::vector<std::string> {});
            ASSERT_EQ (run.exitCode, 0) << run.output;
            const auto report = qse::inspectInstrument (fixture.folder.pathOf ("t.qse"));
            ASSERT_TRUE (report.complete()) << report.error;
            for (const auto& group : report.groups)
                for (const auto& sample : group.samples)
                    EXPECT_EQ (sample.problem, "") << sample.name;
            c.check (report);
        }
}

TEST (SfzImport, IncludedFilesAndCommentsAreRead)
{
    Fixture fixture;
    // The bytes spell one region: plain.wav with key=90.
    fixture.folder.write ("more.sfzh", { '<', 'r', 'e', 'g', 'i', 'o', 'n', '>', ' ', 's', 'a', 'm', 'p', 'l', 'e', '=', 'w', 'a', 'v',
                                         '/', 'p', 'l', 'a', 'i', 'n', '.', 'w', 'a', 'v', ' ', 'k', 'e', 'y', '=', '9', '0' });
    fixture.folder.write ("wav/dog kick.wav", makeWav (WavSpec (16, 1, sineSamples (100, 1, 0.01))));
    // The opcodes in comments would change the first region's range if they were read. The file
    // also includes itself, which must neither loop nor add regions, and the last line ends in a
    // carriage return that must not stick to hikey.
    const auto run = fixture.import ("// a comment\n<region> sample=wav/plain.wav /* lokey=1 */ key=30 // hikey=2\n"
                                     "#include \"more.sfzh\"\n#include \"t.sfz\"\n"
                                     "<region> sample=wav/dog kick.wav    lokey=40 hikey=41\r\n");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = qse::inspectInstrument (fixture.folder.pathOf ("t.qse"));
    // One region written before the includes, one from more.sfzh and one after them; a t.sfz read
    // again would raise the count.
    ASSERT_EQ (report.groups.at (0).samples.size(), 3u);
    EXPECT_EQ (sampleOf (report, 0, 2).lowKey, 40); // a value with a blank ends before the next opcode
    // The file with a blank in its name has 100 frames, so a last frame of 99 shows that the right
    // sound was opened.
    EXPECT_EQ (sampleOf (report, 0, 2).endFrame, 99u);
    EXPECT_EQ (sampleOf (report, 0, 0).lowKey, 30);
    EXPECT_EQ (sampleOf (report, 0, 0).highKey, 30);
    EXPECT_EQ (sampleOf (report, 0, 1).rootKey, 90);
}

TEST (SfzImport, WhatIsNotCarriedOverIsReportedWithItsLine)
{
    struct Case
    {
        const char* sfz;
        const char* line; // in the report, text and JSON
    };
    // Every text keeps a playable region, so the import succeeds and the loss is only reported.
    // The end of 99999 appears as 100000 because the loop's end is stored as the frame after it.
    // The Latin-1 entry has no line number, as it concerns the whole text.
    const Case cases[] = {
        { "<region> sample=wav/plain.wav\n<region> sample=wav/plain.wav cutoff=500", "t.sfz:2: opcode cutoff=500" },
        { "<region> sample=wav/plain.wav\n<region> sample=*saw", "t.sfz:2: built-in sound *saw" },
        { "<region> sample=wav/plain.wav\n<region> sample=wav/absent.wav", "t.sfz:2: sample wav/absent.wav: missing" },
        { "<region> sample=wav/plain.wav\n<curve> v000=0", "t.sfz:2: header <curve> and its opcodes" },
        { "<region> sample=wav/plain.wav loop_mode=loop_sustain", "t.sfz:1: loop_sustain plays as loop_continuous" },
        { "<region> sample=wav/plain.wav\n<region> sample=wav/plain.wav trigger=legato", "t.sfz:2: trigger=legato" },
        { "<region> sample=wav/plain.wav ampeg_hold=0.5", "t.sfz:1: ampeg_hold=0.5" },
        { "<region> sample=wav/plain.wav loop_mode=loop_continuous loop_start=10 loop_end=99999",
          "t.sfz:1: loop 10 to 100000 outside the sample's 4000 frames" },
        { "<region> sample=wav/plain.wav volume=40", "t.sfz:1: gain of 40" },
        { "<region> sample=wav/plain.wav\n#include \"nowhere.sfz\"", "t.sfz:2: #include \"nowhere.sfz\" cannot be read" },
        { "// caf\xe9 cr\xe8me\n<region> sample=wav/plain.wav", "t.sfz: not UTF-8 text: read as Latin-1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sfz);
        Fixture fixture;
        const auto run = fixture.import (c.sfz);
        // Something lost is no failure: the exit code stays 0.
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_NE (run.output.find (std::string ("not carried over: ") + c.line), std::string::npos) << run.output;

        // The same import once more with its report as JSON. Output without any brace leaves an
        // empty text to parse, and the search below then finds nothing.
        const auto json = fixture.import (c.sfz, { "--json" });
        // Debug builds of JUCE greet on the error stream, which the run collects too.
        const auto parsed = juce::JSON::parse (juce::String (json.output.substr (std::min (json.output.find ('{'), json.output.size()))));
        bool found = false;
        // getArray gives null when the entry is missing or no array, so a malformed report fails
        // the check and does not crash. Joining where and what restores the wording of the text
        // report.
        if (const auto* entries = parsed["notCarried"].getArray())
            for (const auto& entry : *entries)
                found = found || (entry["where"].toString() + ": " + entry["what"].toString()).startsWith (c.line);
        EXPECT_TRUE (found) << json.output;
    }
}

TEST (SfzImport, RefusalsLeaveNothingBehind)
{
    // A sound that is missing, a region that names none and an empty file all end the same way:
    // nothing left to play.
    const char* cases[] = {
        "<region> sample=wav/absent.wav",
        "<region> lokey=1",
        "",
    };
    for (const char* sfz : cases)
    {
        SCOPED_TRACE (sfz);
        Fixture fixture;
        const auto run = fixture.import (sfz);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_NE (run.output.find ("no region with a sample that can be played"), std::string::npos) << run.output;
        EXPECT_FALSE (std::filesystem::exists (fixture.folder.path() / "t.qse"));
    }
    Fixture fixture;
    // A source that does not exist gets its own message, not the one about regions.
    const auto missing = runTool ({ "import", fixture.folder.pathOf ("none.sfz"), fixture.folder.pathOf ("t.qse") });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_NE (missing.output.find ("cannot find"), std::string::npos);
}

TEST (SfzImport, AnImportedRegionSoundsOnItsKeys)
{
    Fixture fixture;
    const auto run = fixture.import ("<region> sample=wav/looped.wav lokey=60 hikey=64 pitch_keycenter=62");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto path = fixture.folder.pathOf ("t.qse");
    EXPECT_GT (peakOf (renderNote (path, 62, 127, 4000, 4000).left), 0.05f);
    // Key 70 lies outside 60 to 64 and must stay silent; the limit of 1.0e-6 is -120 dBFS.
    EXPECT_LT (peakOf (renderNote (path, 70, 127, 4000, 4000).left), 1.0e-6f);
}
