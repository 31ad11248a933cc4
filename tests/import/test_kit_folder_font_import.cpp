// Sample folders, Hydrogen kits and SoundFonts made here: how names, layers,
// gains, pans, chokes and zones reach the instrument, and files refused cleanly.
#include "ImportRig.h"

#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "QseImport.h"
#include "QseImportRanges.h"
#include "QseSummary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>

using namespace qsptest;

namespace
{
// The sound is a mono sine of 2000 frames; only the amplitude varies, so the Hydrogen test can
// make a soft and a hard recording of the same thing.
Bytes shortSound (float amplitude = 0.5f)
{
    return makeWav (WavSpec (16, 1, sineSamples (2000, 1, 0.01, amplitude)));
}

// Takes the bytes from the string's own range, so a zero byte in the middle of the text reaches
// the file; the test of refused kit files depends on that.
std::string writeText (const TempFolder& folder, const std::string& name, const std::string& text)
{
    return folder.write (name, Bytes (text.begin(), text.end()));
}

// Returns the first match in group order, or null when no name contains the fragment. The pointer
// leads into the report, so the report must outlive it, and the fragment must be long enough to
// match one file only.
const qse::InspectedSample* sampleNamed (const qse::Inspection& report, const std::string& fragment)
{
    for (const auto& group : report.groups)
        for (const auto& sample : group.samples)
            if (sample.name.find (fragment) != std::string::npos)
                return &sample;
    return nullptr;
}
} // namespace

TEST (ImportRanges, KeysFillBetweenRootsAndVelocityWindowsSettle)
{
    // A single root has no neighbour to share with, so it takes the whole keyboard.
    EXPECT_EQ (qse::rangesBetweenRoots ({ 60 }), (std::vector<qse::KeyRange> { { 0, 127 } }));
    // Halfway between 48 and 60 is 54, and that key goes to the upper root, so the first range
    // ends at 53. Between 60 and 61 there is no spare key: 60 ends on itself and 61 takes the
    // rest.
    EXPECT_EQ (qse::rangesBetweenRoots ({ 48, 60, 61 }), (std::vector<qse::KeyRange> { { 0, 53 }, { 54, 60 }, { 61, 127 } }));
    // 128 velocities over 4 layers make 32 each, with both ends of a range included.
    EXPECT_EQ (qse::evenVelocityLayers (4), (std::vector<qse::KeyRange> { { 0, 31 }, { 32, 63 }, { 64, 95 }, { 96, 127 } }));

    // Overlap: the earlier window keeps what both hold; a window wholly inside earlier ones gets nothing.
    const auto runs = qse::settledVelocityWindows ({ { 0, 0.3 }, { 0.3, 0.5 }, { 0, 1 }, { 0.2, 0.25 } });
    // Four windows go in and three come out, because { 0.2, 0.25 } lies inside the first. The
    // layer field is the index of the input window, so callers can still tell which one was
    // dropped.
    ASSERT_EQ (runs.size(), 3u);
    // 0.3 of 127 is 38.1 and the run ends at 38; the next begins at 39 although both windows name
    // 0.3 as their edge.
    EXPECT_EQ (runs[0].layer, 0u); EXPECT_EQ (runs[0].low, 0); EXPECT_EQ (runs[0].high, 38);
    EXPECT_EQ (runs[1].layer, 1u); EXPECT_EQ (runs[1].low, 39); EXPECT_EQ (runs[1].high, 63);
    // The third window asked for everything from 0 to 1 but keeps only what the first two left
    // over, 64 to 127.
    EXPECT_EQ (runs[2].layer, 2u); EXPECT_EQ (runs[2].low, 64); EXPECT_EQ (runs[2].high, 127);
    // A hole goes to the window with the nearest start.
    const auto holes = qse::settledVelocityWindows ({ { 0, 0.2 }, { 0.6, 1 } });
    // Nothing covers 0.2 to 0.6 here. The checks ask only that the two runs meet and that the last
    // reaches 127, not on which velocity they meet.
    ASSERT_EQ (holes.size(), 2u);
    EXPECT_EQ (holes[0].high + 1, holes[1].low);
    EXPECT_EQ (holes[1].high, 127);
}

TEST (FolderImport, NamesGiveRootsLayersAndRoundRobins)
{
    TempFolder folder;
    std::filesystem::create_directories (folder.path() / "lib" / "soft");
    // Db4 and c#4 spell the same key, 61, in two ways and in two layers; 072 is a bare key number;
    // C4 has two round robins in its soft layer; and the rel file is meant for note release.
    for (const char* name : { "lib/soft/Harp_C4_pp_rr1.wav", "lib/soft/Harp_C4_pp_rr2.wav", "lib/Harp_Db4_ff_rr1.wav",
                              "lib/Harp_C4_ff_rr1.wav", "lib/Harp_c#4_pp_rr1.wav", "lib/072.wav", "lib/Harp_C4_rel.wav" })
        folder.write (name, shortSound());
    // One file that is no sound and one sound without a note: the import must go on past both and
    // name each with its own reason.
    folder.write ("lib/notes.txt", { 'x' });
    folder.write ("lib/untitled.wav", shortSound());
    folder.write ("lib/Harp_C4_ff_rr1_old.wav", shortSound());

    const auto run = runTool ({ "import", folder.pathOf ("lib"), folder.pathOf ("harp.qse") });
    // Asserted, not expected, since everything after it reads the instrument; the tool's output is
    // printed when it fails.
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_NE (run.output.find ("not carried over: notes.txt: not a sound file"), std::string::npos) << run.output;
    EXPECT_NE (run.output.find ("not carried over: untitled.wav: no note name or number"), std::string::npos);

    const auto report = qse::inspectInstrument (folder.pathOf ("harp.qse"));
    ASSERT_TRUE (report.complete());
    // The release sample sits in a group of its own, because the release trigger is a setting of
    // the group and not of the sample.
    ASSERT_EQ (report.groups.size(), 2u);
    EXPECT_EQ (report.groups[0].params.selection, 1); // round robins found
    EXPECT_EQ (report.groups[1].params.releaseTrigger, 1);

    const auto* softC4 = sampleNamed (report, "Harp_C4_pp_rr1");
    // The .wav straight after rr1 keeps this fragment from matching Harp_C4_ff_rr1_old.wav.
    const auto* loudC4 = sampleNamed (report, "lib/Harp_C4_ff_rr1.wav");
    const auto* loudDb4 = sampleNamed (report, "Harp_Db4_ff");
    const auto* number = sampleNamed (report, "072.wav");
    // sampleNamed gives null for a missing sample, and the checks below dereference all four
    // pointers.
    ASSERT_TRUE (softC4 && loudC4 && loudDb4 && number);
    EXPECT_EQ (softC4->params.rootKey, 60);
    EXPECT_EQ (loudDb4->params.rootKey, 61);
    EXPECT_EQ (number->params.rootKey, 72);
    // The pp file must lie wholly below the ff file in velocity; equal edges would let both sound
    // at once.
    EXPECT_LT (softC4->params.highVelocity, loudC4->params.lowVelocity);
    EXPECT_EQ (loudC4->params.highKey + 1, loudDb4->params.lowKey); // ranges meet between roots
    // C4 is the lowest root, so its range runs down to the bottom of the keyboard, just as in the
    // range test above.
    EXPECT_EQ (loudC4->params.lowKey, 0);

    // A second take lands where another file is and is listed, not stacked on it.
    EXPECT_NE (run.output.find ("Harp_C4_ff_rr1_old.wav: the same note, layer and round robin"), std::string::npos);
}

TEST (HydrogenImport, InstrumentsLayersGainsPansAndMuteGroupsReachTheInstrument)
{
    TempFolder folder;
    std::filesystem::create_directories (folder.path() / "kit");
    // The soft and hard recordings differ in amplitude, but the gains checked further down come
    // from the kit's numbers alone.
    folder.write ("kit/kick-soft.wav", shortSound (0.1f));
    folder.write ("kit/kick-hard.wav", shortSound (0.9f));
    folder.write ("kit/hat.wav", shortSound());
    // The kit below asks for open.wav, which does not exist; the empty .flac of the same stem
    // cannot stand in for it.
    folder.write ("kit/open.flac", {}); // a .flac placeholder that is no sound at all
    // Each instrument exercises something different: Kick has two velocity layers with gains and
    // pans, Closed Hat a filter and a layer nested in a component, Open Hat a file that cannot be
    // found, Spare is muted, and Thing has a name that matches no drum. The last three put the
    // filename straight under the instrument, with no layer element.
    writeText (folder, "kit/drumkit.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info xmlns="http://www.hydrogen-music.org/drumkit">
 <name>Test Kit</name><author>Tester</author>
 <instrumentList>
  <instrument><id>0</id><name>Kick</name><volume>0.5</volume><gain>1</gain><pan_L>1</pan_L><pan_R>0.5</pan_R>
   <layer><filename>kick-soft.wav</filename><min>0</min><max>0.5</max><gain>1</gain><pitch>0</pitch></layer>
   <layer><filename>kick-hard.wav</filename><min>0.5</min><max>1</max><gain>2</gain><pitch>-1.5</pitch></layer>
  </instrument>
  <instrument><id>1</id><name>Closed Hat</name><muteGroup>3</muteGroup><filterActive>true</filterActive><filterCutoff>0.5</filterCutoff>
   <instrumentComponent><component_id>0</component_id><gain>1</gain>
    <layer><filename>hat.wav</filename><min>0</min><max>1</max><gain>1</gain></layer></instrumentComponent>
  </instrument>
  <instrument><id>2</id><name>Open Hat</name><muteGroup>3</muteGroup><filename>open.wav</filename></instrument>
  <instrument><id>3</id><name>Spare</name><isMuted>true</isMuted><filename>hat.wav</filename></instrument>
  <instrument><id>4</id><name>Thing</name><filename>hat.wav</filename></instrument>
 </instrumentList>
</drumkit_info>)");

    // A kit may be given as its folder or as the XML file in it, and both must lead to the same
    // instrument. The second pass writes to the same kit.qse as the first.
    for (const auto& source : { folder.pathOf ("kit"), folder.pathOf ("kit/drumkit.xml") })
    {
        SCOPED_TRACE (source);
        const auto run = runTool ({ "import", source, folder.pathOf ("kit.qse") });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The filter is reported as lost, yet the hat itself is still imported, as group 1 below
        // shows.
        EXPECT_NE (run.output.find ("instrument \"Closed Hat\": filter"), std::string::npos) << run.output;
        EXPECT_NE (run.output.find ("instrument \"Open Hat\": layer open.wav"), std::string::npos);
        EXPECT_NE (run.output.find ("instrument \"Spare\": muted in the kit"), std::string::npos);

        const auto report = qse::inspectInstrument (folder.pathOf ("kit.qse"));
        ASSERT_TRUE (report.complete());
        EXPECT_EQ (report.name, "Test Kit");
        // Five instruments leave three groups: Open Hat lost its only layer and Spare is muted.
        ASSERT_EQ (report.groups.size(), 3u);
        EXPECT_EQ (report.groups[0].name, "Kick");
        EXPECT_EQ (report.groups[0].params.lowKey, 36); // General MIDI keys by name
        EXPECT_EQ (report.groups[1].params.lowKey, 42);
        EXPECT_EQ (report.groups[2].name, "Thing");
        // Kick already holds 36, so the search moves one key up.
        EXPECT_EQ (report.groups[2].params.lowKey, 37); // the first free key from 36

        const auto& soft = report.groups[0].samples.at (0).params;
        const auto& hard = report.groups[0].samples.at (1).params;
        EXPECT_EQ (soft.lowVelocity, 0);
        // Both layers name 0.5 as their edge. After import they must meet without a shared
        // velocity and without a gap.
        EXPECT_EQ (soft.highVelocity + 1, hard.lowVelocity);
        EXPECT_EQ (hard.highVelocity, 127);
        // The instrument's volume and gain and the layer's gain multiply: 0.5 * 1 * 1 = 0.5, which
        // is 20 * log10 (0.5) = -6.02 dB. The hard layer has 0.5 * 1 * 2 = 1, hence 0 dB.
        EXPECT_NEAR (soft.gainDb, -6.02f, 0.01f);
        EXPECT_NEAR (hard.gainDb, 0.0f, 0.01f);
        // The kit counts pitch in semitones, the instrument in cents: -1.5 * 100 = -150.
        EXPECT_FLOAT_EQ (hard.fineTuneCents, -150.0f);
        // Full left against half right puts the sound halfway to the left: 0.5 - 1 = -0.5.
        EXPECT_FLOAT_EQ (soft.pan, -0.5f);
        EXPECT_EQ (soft.loopMode, 1); // drums play to their end
        // Mute group 3 arrives as 3 + 1 = 4; a choke group of 0 is what a sample has when it takes
        // part in no choke.
        EXPECT_EQ (report.groups[1].samples.at (0).params.chokeGroup, 4);
    }
}

TEST (HydrogenImport, KitFilesThatAreNotUtf8TextAreRefused)
{
    TempFolder folder;
    folder.write ("a.wav", shortSound());
    // 0xFF can occur nowhere in UTF-8. The second text holds a zero byte, so its length is given
    // by hand, 14 + 1 + 15 = 30; without it the string would end at the zero and the case would
    // test something else.
    for (const std::string& text : { std::string ("<drumkit_info><name>K\xff\xff"), std::string ("<drumkit_info>\0</drumkit_info>", 30) })
    {
        writeText (folder, "drumkit.xml", text);
        const auto run = runTool ({ "import", folder.pathOf ("drumkit.xml"), folder.pathOf ("k.qse") });
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_NE (run.output.find ("is not UTF-8 text"), std::string::npos) << run.output;
    }
}

TEST (ImportSources, EmptyFilesAndFifosAreSourcesThatCannotBeReadNeverAHang)
{
    struct Case
    {
        const char* name;
        bool fifo;
        // A fragment that the tool's output must contain.
        const char* said;
    };
    const Case cases[] = {
        { "drumkit.xml", false, "is not a Hydrogen drum kit" }, // empty (found by fuzzing)
        { "drumkit.xml", true, "cannot read" },
        { "piano.sfz", true, "cannot read" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + (c.fifo ? " as a FIFO" : " empty"));
        // A fresh folder for each case: two of them share a file name, and mkfifo fails when the
        // name is already taken.
        TempFolder folder;
        // Opening a FIFO to read normally blocks until somebody opens it to write, and nobody does
        // here. A tool that simply opened its source would never return, so the test finishing at
        // all is part of what it checks.
        if (c.fifo)
            ASSERT_EQ (::mkfifo (folder.pathOf (c.name).c_str(), 0600), 0);
        else
            writeText (folder, c.name, "");
        const auto run = runTool ({ "import", folder.pathOf (c.name), folder.pathOf ("k.qse") });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_NE (run.output.find (c.said), std::string::npos) << run.output;
    }
}

namespace
{
/** A small SoundFont built byte by byte: one preset over one instrument with the given zones. */
struct FontZone
{
    // Each of the three must be a key from 0 to 127; the two range ends are written as single
    // bytes.
    int lowKey, highKey, rootKey;
    // Amounts may be negative, since le16 stores them in two's complement. They are written in the
    // order given, between the root key and the sample number.
    std::vector<std::pair<int, int>> generators; // operator, amount
};

// Low byte first, keeping the lower 16 bits: -250 is 0xFF06 and is written as 06 FF.
void le16 (Bytes& out, int v) { out.push_back ((std::uint8_t) v); out.push_back ((std::uint8_t) (v >> 8)); }
void le32 (Bytes& out, std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back ((std::uint8_t) (v >> (8 * i))); }
// Name fields are exactly 20 bytes: shorter names are filled up with zeros and longer ones cut, so
// the records keep their fixed size.
void name20 (Bytes& out, const std::string& name)
{
    for (std::size_t i = 0; i < 20; ++i)
        out.push_back (i < name.size() ? (std::uint8_t) name[i] : 0);
}
// The id must have four characters, as four bytes are copied whatever its length.
Bytes chunk (const char* id, const Bytes& body)
{
    Bytes out (id, id + 4);
    le32 (out, (std::uint32_t) body.size());
    out.insert (out.end(), body.begin(), body.end());
    // RIFF chunks begin at even offsets. The padding byte is not counted in the size, which was
    // written before it.
    if (body.size() & 1u)
        out.push_back (0);
    return out;
}
// The size of the list covers its four-letter type and all chunks inside, which chunk has already
// padded, so they can be joined end to end.
Bytes list (const char* type, const std::vector<Bytes>& chunks)
{
    Bytes body (type, type + 4);
    for (const auto& c : chunks)
        body.insert (body.end(), c.begin(), c.end());
    return chunk ("LIST", body);
}

// Builds the chain a reader follows: preset 5 of bank 0, its one zone, the instrument, the
// instrument's zones, and the one sample they share. The tables refer to each other by record
// index, and each closes with a terminal record whose index ends the range of the last real one.
// sampleFrames must stay above 3000, where the loop ends.
Bytes makeFont (const std::vector<FontZone>& zones, int sampleFrames = 4000)
{
    // One sample: a sine at 441 Hz with a loop in the middle, 46 zero points after.
    Bytes smpl;
    // 44100 / 441 makes a period of exactly 100 frames, so the loop from 1000 to 3000 holds 20
    // whole periods and joins without a step.
    for (int i = 0; i < sampleFrames; ++i)
        le16 (smpl, (int) std::lround (16000 * std::sin (2 * M_PI * 441.0 * i / 44100.0)));
    for (int i = 0; i < 46; ++i)
        le16 (smpl, 0);

    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    // After the name come the preset number 5, bank 0 and the index of the first zone, then three
    // fields left at zero: 38 bytes per record.
    name20 (phdr, "Test Sine"); le16 (phdr, 5); le16 (phdr, 0); le16 (phdr, 0); le32 (phdr, 0); le32 (phdr, 0); le32 (phdr, 0);
    // The terminal preset points at zone 1, so the real one owns zone 0 alone.
    name20 (phdr, "EOP"); le16 (phdr, 0); le16 (phdr, 0); le16 (phdr, 1); le32 (phdr, 0); le32 (phdr, 0); le32 (phdr, 0);
    le16 (pbag, 0); le16 (pbag, 0); le16 (pbag, 1); le16 (pbag, 0);
    // Generator 41 names the instrument, here number 0; the second record is the terminal one.
    le16 (pgen, 41); le16 (pgen, 0); le16 (pgen, 0); le16 (pgen, 0);
    for (int i = 0; i < 10; ++i) pmod.push_back (0);
    name20 (inst, "Sine"); le16 (inst, 0);
    name20 (inst, "EOI"); le16 (inst, (int) zones.size());
    // The index of the next zone's first generator, counted in records and not in bytes.
    int gens = 0;
    for (const auto& zone : zones)
    {
        le16 (ibag, gens); le16 (ibag, 0);
        // A key range packs two bytes into its amount, low key first, and has to be the first
        // generator of its zone.
        le16 (igen, 43); igen.push_back ((std::uint8_t) zone.lowKey); igen.push_back ((std::uint8_t) zone.highKey);
        le16 (igen, 58); le16 (igen, zone.rootKey);
        for (const auto& [op, amount] : zone.generators) { le16 (igen, op); le16 (igen, amount); }
        // Generator 53 names the sample and must close the zone; generators after it would be
        // ignored.
        le16 (igen, 53); le16 (igen, 0);
        // The 3 stands for the key range, root key and sample number written for every zone. A
        // zone with six generators of its own moves the index on by 9.
        gens += 3 + (int) zone.generators.size();
    }
    // The terminal zone carries the final count, which is where the last real zone's generators
    // end.
    le16 (ibag, gens); le16 (ibag, 0);
    le16 (igen, 0); le16 (igen, 0);
    for (int i = 0; i < 10; ++i) imod.push_back (0);
    name20 (shdr, "sine"); le32 (shdr, 0); le32 (shdr, (std::uint32_t) sampleFrames); le32 (shdr, 1000); le32 (shdr, 3000);
    // Rate, original key 69, no correction, no linked sample, and type 1 for mono. With the name
    // and the four positions that makes 46 bytes, the size the terminal record below repeats.
    le32 (shdr, 44100); shdr.push_back (69); shdr.push_back (0); le16 (shdr, 0); le16 (shdr, 1);
    name20 (shdr, "EOS"); for (int i = 0; i < 26; ++i) shdr.push_back (0);

    Bytes ifil; le16 (ifil, 2); le16 (ifil, 1);
    const std::string bank = "Test";
    const auto info = list ("INFO", { chunk ("ifil", ifil), chunk ("isng", Bytes { 'E', 'M', 'U', 0 }), chunk ("INAM", Bytes (bank.begin(), bank.end())) });
    const auto sdta = list ("sdta", { chunk ("smpl", smpl) });
    const auto pdta = list ("pdta", { chunk ("phdr", phdr), chunk ("pbag", pbag), chunk ("pmod", pmod), chunk ("pgen", pgen),
                                      chunk ("inst", inst), chunk ("ibag", ibag), chunk ("imod", imod), chunk ("igen", igen),
                                      chunk ("shdr", shdr) });
    Bytes body { 's', 'f', 'b', 'k' };
    for (const auto* part : { &info, &sdta, &pdta })
        body.insert (body.end(), part->begin(), part->end());
    return chunk ("RIFF", body);
}
} // namespace

TEST (Sf2Import, ZonesBecomeSamplesWithTheirGenerators)
{
    TempFolder folder;
    // The low zone sets looping, attenuation, pan, both tunings and an exclusive class; the high
    // zone sets envelope values and a filter that cannot be carried over. The high zone has no
    // loop generator although the sample has loop points.
    const auto font = folder.write ("t.sf2", makeFont ({
        { 0, 59, 57, { { 54, 1 }, { 48, 100 }, { 17, -250 }, { 51, 1 }, { 52, -20 }, { 57, 2 } } },
        { 60, 127, 69, { { 38, 0 }, { 37, 200 }, { 8, 5000 } } },
    }));
    // The zones must read the same whether the sound stays in the font or is copied into the
    // instrument.
    for (const bool embed : { false, true })
    {
        SCOPED_TRACE (embed ? "embedded" : "referenced");
        std::vector<std::string> arguments { "import", font, folder.pathOf ("sine.qse"), "--preset", "Test Sine" };
        if (embed)
            arguments.push_back ("--embed");
        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_NE (run.output.find ("generator 8 initialFilterFc = 5000"), std::string::npos) << run.output;

        const auto report = qse::inspectInstrument (folder.pathOf ("sine.qse"));
        ASSERT_TRUE (report.complete());
        ASSERT_EQ (report.groups.size(), 1u);
        ASSERT_EQ (report.groups[0].samples.size(), 2u);
        const auto& low = report.groups[0].samples[0].params;
        const auto& high = report.groups[0].samples[1].params;
        // The zone's root of 57 wins over the sample header's 69.
        EXPECT_EQ (low.lowKey, 0); EXPECT_EQ (low.highKey, 59); EXPECT_EQ (low.rootKey, 57);
        EXPECT_EQ (low.loopMode, 2); EXPECT_EQ (low.loopStart, 1000u); EXPECT_EQ (low.loopEnd, 3000u);
        EXPECT_NEAR (low.gainDb, -4.0f, 1e-4f); // 100 cB heard as 4 dB
        // Pan runs from -500 to 500 in a SoundFont: -250 / 500 = -0.5.
        EXPECT_FLOAT_EQ (low.pan, -0.5f);
        // One semitone up and 20 cents down: 100 - 20 = 80.
        EXPECT_FLOAT_EQ (low.fineTuneCents, 80.0f);
        EXPECT_EQ (low.chokeGroup, 2);
        EXPECT_EQ (high.loopMode, 0);
        // 200 cB is taken at face value as 20 dB, unlike the attenuation above, where 10 dB is
        // scaled by 0.4.
        EXPECT_FLOAT_EQ (high.sustainDb, -20.0f);
        // The instrument counts the last frame played, 3999, where the font's header gives the
        // position after it, 4000.
        EXPECT_EQ (high.endFrame, 3999u);
        EXPECT_EQ (report.groups[0].samples[0].problem, "");

        // Played at its root the sound comes out; the preset can also be asked for by number.
        EXPECT_GT (peakOf (renderNote (folder.pathOf ("sine.qse"), 69, 127, 3000, 3000).left), 0.05f);
    }
    // A number alone picks the preset, and bank:number says the same in full.
    EXPECT_EQ (runTool ({ "import", font, folder.pathOf ("n.qse"), "--preset", "5" }).exitCode, 0);
    EXPECT_EQ (runTool ({ "import", font, folder.pathOf ("n.qse"), "--preset", "0:5" }).exitCode, 0);
    const auto absent = runTool ({ "import", font, folder.pathOf ("n.qse"), "--preset", "Organ" });
    EXPECT_EQ (absent.exitCode, 1);
    EXPECT_NE (absent.output.find ("has no preset \"Organ\""), std::string::npos);

    // Without --preset every preset becomes a file named after it beside OUT.
    std::filesystem::create_directories (folder.path() / "all");
    ASSERT_EQ (runTool ({ "import", font, folder.pathOf ("all/x.qse") }).exitCode, 0);
    EXPECT_TRUE (std::filesystem::exists (folder.path() / "all" / "Test Sine.qse"));
}

TEST (Sf2Import, BrokenFontsAreRefusedCleanly)
{
    const auto whole = makeFont ({ { 0, 127, 69, {} } });
    std::vector<std::pair<std::string, Bytes>> cases {
        { "empty", {} },
        { "not a font", makeWav (WavSpec (16, 1, sineSamples (100, 1, 0.01))) },
    };
    // 12 bytes leave only the outer header, 100 end shortly after the samples begin, and half the
    // file ends among them. Leaving off 60 keeps 32 of the 92 bytes of sample headers, less than
    // one record.
    for (std::size_t cut : { 12ul, 100ul, whole.size() / 2, whole.size() - 60 })
        cases.push_back ({ "cut at " + std::to_string (cut), Bytes (whole.begin(), whole.begin() + (long) cut) });
    auto huge = whole;
    const auto at = std::search (huge.begin(), huge.end(), std::begin ("shdr"), std::begin ("shdr") + 4) - huge.begin();
    // Four bytes past the id lies the lowest byte of the size: 92 becomes 255, though only 92
    // bytes follow.
    huge[(std::size_t) at + 4] = 0xFF; // a sample header chunk of impossible size
    cases.push_back ({ "sample headers past the end", huge });
    auto backwards = whole;
    const auto ibag = std::search (backwards.begin(), backwards.end(), std::begin ("ibag"), std::begin ("ibag") + 4) - backwards.begin();
    // Eight bytes past the id the table's first record starts. Its generator index becomes 80 in a
    // font with four generator records.
    backwards[(std::size_t) ibag + 8] = 0x50; // the first zone starts beyond its generators
    cases.push_back ({ "zone indices beyond the generators", backwards });

    TempFolder folder;
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        const auto path = folder.write ("b.sf2", bytes);
        const auto run = runTool ({ "import", path, folder.pathOf ("b.qse"), "--preset", "0:5" });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_NE (run.output.find ("qse-tool: "), std::string::npos);
        // A refused import must not leave a half-written instrument at the output path.
        EXPECT_FALSE (std::filesystem::exists (folder.path() / "b.qse"));
    }
}

TEST (Sf2Import, EveryPrefixAndFlippedByteOfAFontFailsOrImportsCleanly)
{
    TempFolder folder;
    const auto whole = makeFont ({ { 0, 59, 57, { { 54, 1 } } }, { 60, 127, 69, {} } });
    // Calls the importer in this process, since a new one for each of some 2000 attempts would be
    // slow; a crash therefore ends the whole test program. The preset is given by number, so a
    // damaged name does not matter.
    const auto attempt = [&] (const Bytes& bytes)
    {
        const auto path = folder.write ("p.sf2", bytes);
        qse::ImportOptions options;
        options.embed = true;
        options.preset = "0:5";
        qse::ImportReport report;
        std::string error;
        const bool imported = qse::importSource (path, folder.pathOf ("p.qse"), options, report, error);
        // Either outcome is allowed, as much damage only alters the sound, but a failure has to
        // give its reason.
        EXPECT_TRUE (imported || ! error.empty());
        if (imported)
        {
            EXPECT_TRUE (qse::inspectInstrument (folder.pathOf ("p.qse")).complete());
        }
        // Cleared so that the next attempt cannot be judged by this one's file. Removing a path
        // that does not exist is no error.
        std::filesystem::remove (folder.path() / "p.qse");
    };
    // Starts with the empty file. The odd stride makes the cuts fall at changing positions within
    // the records, whose sizes are even.
    for (std::size_t size = 0; size < whole.size(); size += 11)
        attempt (Bytes (whole.begin(), whole.begin() + (long) size));
    for (std::size_t i = 0; i < whole.size(); i += 7)
    {
        auto flipped = whole;
        // 0xA5 has four bits set, so the byte changes whatever it held.
        flipped[i] ^= 0xA5;
        attempt (flipped);
    }
}

TEST (SfzImport, EveryPrefixOfAnSfzFileFailsOrImportsCleanly)
{
    TempFolder folder;
    std::filesystem::create_directories (folder.path() / "wav");
    folder.write ("wav/a.wav", shortSound());
    // Packs many constructs into a few lines, so that some prefix ends inside each: an open block
    // comment, half a #define, a header without its bracket, an opcode without its value.
    const std::string text = "<control> default_path=wav/\n#define $K 60\n<global> volume=-3 // note\n<group> seq_length=2 "
                             "/* c */ lovel=1\n<region> sample=a.wav key=$K seq_position=1 loop_mode=one_shot\n"
                             "<region> sample=a.wav lokey=c#5 hikey=g9 pitch_keycenter=sample trigger=release group=2 off_by=2\n";
    // Cuts after every single byte, and the last pass takes the whole text.
    for (std::size_t size = 0; size <= text.size(); ++size)
    {
        const auto path = writeText (folder, "p.sfz", text.substr (0, size));
        qse::ImportOptions options;
        qse::ImportReport report;
        std::string error;
        const bool imported = qse::importSource (path, folder.pathOf ("p.qse"), options, report, error);
        EXPECT_TRUE (imported || ! error.empty()) << size;
        // The p.qse of a shorter prefix may still be there, so it is inspected only when this
        // import claims success.
        if (imported)
        {
            EXPECT_TRUE (qse::inspectInstrument (folder.pathOf ("p.qse")).complete()) << size;
        }
    }
}
