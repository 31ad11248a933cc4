// qsp-render run as a user runs it: instrument files and MIDI files made here,
// the WAV it writes read back.
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qsptest;

TEST (QspRender, PlaysAMidiFileIntoAWavOfTheRightLength)
{
    TempFolder folder;
    sineInstrument (folder);
    oneNoteMidi (folder);
    const auto run = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav --rate 44100 --tail 1");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_NE (run.output.find ("Main"), std::string::npos) << run.output;

    double rate = 0;
    const auto audio = readWav (folder.pathOf ("out.wav"), rate);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (audio->getNumChannels(), 2);
    // At 44100 Hz the two seconds make 88200 frames; one frame either way is left for rounding.
    EXPECT_NEAR (audio->getNumSamples(), 2 * 44100, 1); // one second of note, one of tail
    EXPECT_GT (peakOf (*audio, 0), 0.2f);
    // Takes the last 4410 frames, a tenth of a second, over both channels. The sample is looped,
    // so it would sound on to the end if the note-off did not release it.
    EXPECT_LT (audio->getMagnitude (0, audio->getNumSamples() - 4410, 4410), 1.0e-4f); // released
}

// Bus n takes channels 2n and 2n + 1, so the group on bus 1 is looked for on channels 2 and 3, and
// on channel 0 for the main mix. Channels 4 and 5 belong to bus 2 and must hold exact zeros, not
// just a low level.
TEST (QspRender, AGroupOnAnAuxBusAppearsOnlyThereBesidesTheMainMix)
{
    TempFolder folder;
    sineInstrument (folder, 1);
    oneNoteMidi (folder);
    const auto run = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav --channels 6 --tail 0.5");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double rate = 0;
    const auto audio = readWav (folder.pathOf ("out.wav"), rate);
    ASSERT_NE (audio, nullptr);
    ASSERT_EQ (audio->getNumChannels(), 6);
    EXPECT_GT (peakOf (*audio, 0), 0.2f);
    EXPECT_GT (peakOf (*audio, 2), 0.2f);
    EXPECT_GT (peakOf (*audio, 3), 0.2f);
    EXPECT_EQ (peakOf (*audio, 4), 0.0f);
    EXPECT_EQ (peakOf (*audio, 5), 0.0f);
}

TEST (QspRender, ARestoredStateChangesTheRender)
{
    TempFolder folder;
    const auto instrument = sineInstrument (folder);
    oneNoteMidi (folder);

    // The state blob: the instrument's path, its block with the gain at -20 dB, and
    // its one group, as the plug-in saves it.
    auto entry = qse::newInstrument();
    MInstrumentParams params = entry.params;
    params.gainDb = -20.0f;
    // The path goes in as plain bytes ended by a zero, and the parameter block follows directly
    // with no padding or length. The order of these inserts is the format.
    std::vector<uint8_t> state (instrument.begin(), instrument.end());
    state.push_back (0);
    // Copies the struct's memory as it stands, so the blob follows the layout of MInstrumentParams
    // in this build; a changed struct changes the state's size with it.
    const auto* bytes = reinterpret_cast<const uint8_t*> (&params);
    state.insert (state.end(), bytes, bytes + sizeof (params));
    // With a count of zero no group records follow the two integers, which leaves the instrument
    // block as the only source of a different level.
    const int32_t groupCount = 0, current = -1; // group records not restored
    state.insert (state.end(), reinterpret_cast<const uint8_t*> (&groupCount), reinterpret_cast<const uint8_t*> (&groupCount) + 4);
    state.insert (state.end(), reinterpret_cast<const uint8_t*> (&current), reinterpret_cast<const uint8_t*> (&current) + 4);
    folder.write ("quiet.state", state);

    ASSERT_EQ (runRender (folder, "--instrument sine.qse --midi note.mid --out loud.wav").exitCode, 0);
    // No --instrument here: the tool has to find the instrument through the path inside the state.
    const auto run = runRender (folder, "--state quiet.state --midi note.mid --out quiet.wav");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double rate = 0;
    const auto loud = readWav (folder.pathOf ("loud.wav"), rate);
    const auto quiet = readWav (folder.pathOf ("quiet.wav"), rate);
    ASSERT_NE (loud, nullptr);
    ASSERT_NE (quiet, nullptr);
    // Measured once the master gain has glided to its restored value.
    const auto levelOf = [] (const juce::AudioBuffer<float>& audio) { return audio.getMagnitude (0, 10000, 20000); };
    // A gain of -20 dB is a factor of 10^(-20/20) = 0.1. The ratio of two renders of the same note
    // cancels the sine's own level, so the test needs no absolute figure.
    EXPECT_NEAR (levelOf (*quiet) / levelOf (*loud), 0.1f, 0.01f);
}

// Compares the files byte for byte, header included, so anything that varies between runs, such as
// a time stamp or unseeded noise, would fail it as surely as different audio.
TEST (QspRender, RendersAreRepeatable)
{
    TempFolder folder;
    sineInstrument (folder);
    oneNoteMidi (folder);
    ASSERT_EQ (runRender (folder, "--instrument sine.qse --midi note.mid --out a.wav --block 100").exitCode, 0);
    ASSERT_EQ (runRender (folder, "--instrument sine.qse --midi note.mid --out b.wav --block 100").exitCode, 0);
    EXPECT_EQ (readBytes (folder.pathOf ("a.wav")), readBytes (folder.pathOf ("b.wav")));
}

// One refused command line and a part of the message it must give. The name becomes the test's
// suffix, so GoogleTest requires it to be unique and made of letters, digits and underscores.
struct BadInput
{
    const char* name;
    const char* arguments;
    const char* message;
};

class QspRenderRefuses : public ::testing::TestWithParam<BadInput>
{
};

// Every case gets the same folder with all the broken files in it, and its arguments pick the one
// it needs. Option cases ignore the files.
TEST_P (QspRenderRefuses, WithOneClearLineAndAFailingExitCode)
{
    TempFolder folder;
    sineInstrument (folder);
    folder.write ("text.qse", { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'n', 's', 't', 'r', 'u', 'm', 'e', 'n', 't' });
    // The header chunk announces 6 bytes of data but only 2 follow.
    folder.write ("bad.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 });
    // An ordinary open of a FIFO for reading blocks until a writer appears, and none ever does
    // here, so the tool has to refuse it without waiting.
    ASSERT_EQ (::mkfifo (folder.pathOf ("pipe.qse").c_str(), 0600), 0);
    auto cut = readBytes (folder.pathOf ("sine.qse"));
    cut.resize (cut.size() - 100); // inside the sample's parameters: fewer bytes than a sample takes
    folder.write ("cut.qse", cut);

    const auto run = runRender (folder, GetParam().arguments);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_NE (run.output.find (GetParam().message), std::string::npos) << run.output;
    // Counts over stderr and stdout together, so a usage text or a second message on either stream
    // breaks the rule of one line.
    EXPECT_EQ (std::count (run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ (run.output.rfind ("qsp-render: ", 0), 0u) << run.output;
}

// Numeric cases mostly sit just outside the range: 33 channels against 32, bus 16 against 15, 0
// frames against 1. The malformed instrument's message is matched only up to "at byte ", because
// the offset depends on what the fixture writes.
INSTANTIATE_TEST_SUITE_P (Inputs, QspRenderRefuses, ::testing::Values (
    BadInput { "MissingInstrument", "--instrument nowhere.qse", "no such instrument file" },
    BadInput { "NotAnInstrument", "--instrument text.qse", "not a Quillon instrument" },
    BadInput { "FifoAsInstrument", "--instrument pipe.qse", "not a Quillon instrument" },
    BadInput { "BadMidi", "--instrument sine.qse --midi bad.mid", "not a MIDI file" },
    BadInput { "MissingMidi", "--instrument sine.qse --midi none.mid", "cannot read MIDI file" },
    BadInput { "UnknownOption", "--loudness 11", "unknown option --loudness" },
    BadInput { "NegativeTail", "--tail -1", "--tail must lie between 0 and 86400 seconds (got -1)" },
    BadInput { "TailNotANumber", "--tail soon", "--tail takes a number, not 'soon'" },
    BadInput { "RateTooLow", "--rate 1000", "--rate must lie between 8000 and 384000 Hz (got 1000)" },
    BadInput { "EmptyBlocks", "--block 0", "--block must lie between 1 and 65536 frames (got 0)" },
    BadInput { "FractionalBlocks", "--block 1.5", "--block takes a whole number, not '1.5'" },
    BadInput { "TooManyChannels", "--channels 33", "--channels must lie between 1 and 32 channels (got 33)" },
    BadInput { "NoSuchBus", "--buses 0,16", "--buses takes bus numbers from 0 (Main) to 15" },
    BadInput { "ChannelsAndBuses", "--channels 4 --buses 0", "--channels and --buses" },
    BadInput { "UnknownFormat", "--format mp3", "--format takes int24 or float32, not 'mp3'" },
    BadInput { "MissingValue", "--out", "--out needs a value" },
    BadInput { "MalformedInstrument", "--instrument cut.qse", "cut.qse: group 0: sample count at byte " }),
    [] (const auto& input) { return std::string (input.param.name); });

TEST (QspRender, AFifoNamedAsASampleIsAFileThatCannotBeRead)
{
    // The load goes on without the sample, as for any sample that cannot be read.
    TempFolder folder;
    auto instrument = smallInstrument (false);
    auto group = qse::newGroup ("pipe");
    group.params.active = 1;
    // The sample must be added before the group is moved into the instrument; afterwards the local
    // group is left in a moved-from state.
    group.samples.push_back (namedSample ("pipe.wav", 44100));
    instrument.groups.push_back (std::move (group));
    writeQse (folder.pathOf ("pipe.qse"), instrument);
    ASSERT_EQ (::mkfifo (folder.pathOf ("pipe.wav").c_str(), 0600), 0);
    oneNoteMidi (folder);

    const auto refused = runRender (folder, "--instrument pipe.qse --midi note.mid --out out.wav --tail 0");
    EXPECT_EQ (refused.exitCode, 1) << refused.output;
    EXPECT_NE (refused.err.find ("pipe.wav (group \"pipe\")"), std::string::npos) << refused.err;

    // The same command with --allow-missing must succeed and still write the WAV, whose first
    // channel is then exactly silent.
    const auto run = runRender (folder, "--instrument pipe.qse --midi note.mid --out out.wav --tail 0 --allow-missing");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    double rate = 0.0;
    const auto audio = readWav (folder.pathOf ("out.wav"), rate);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (peakOf (*audio, 0), 0.0f);
}
