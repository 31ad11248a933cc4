// qsp-render run as a user runs it: instrument files and MIDI files made here,
// the WAV it writes read back.
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace qsptest;

namespace
{
struct RunResult
{
    int exitCode;
    std::string output;
};

/** Runs the tool in the folder; a run that has not ended after two minutes is
    stopped (exit code 124), so a hang fails the test. */
RunResult runRender (const TempFolder& folder, const std::string& arguments)
{
    const auto command = "cd '" + folder.path().string() + "' && timeout -k 5 120 '" QSP_RENDER_PATH "' " + arguments + " 2>&1";
    RunResult result { -1, {} };
    if (auto* pipe = popen (command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
            if (std::strncmp (buffer, "JUCE v", 6) != 0) // the banner of debug builds of JUCE
                result.output += buffer;
        const int status = pclose (pipe);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    return result;
}

std::unique_ptr<juce::AudioBuffer<float>> readWav (const std::string& path, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
    if (reader == nullptr)
        return nullptr;
    sampleRate = reader->sampleRate;
    auto audio = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (audio.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

/** A sine instrument: one group of one looped sample, routed to the given output bus. */
std::string sineInstrument (const TempFolder& folder, int outputBus = 0)
{
    const auto wav = folder.write ("sine.wav", makeWav (WavSpec (16, 2, sineSamples (44100, 2, 440.0 / 44100.0, 0.5f))));
    auto instrument = qse::newInstrument();
    instrument.name = "Sine";
    instrument.params.diskStreamingSetting = 0;
    auto group = qse::newGroup ("Sine");
    group.params.active = 1;
    group.params.outputBus = outputBus;
    qse::SampleEntry sample;
    std::string error;
    EXPECT_TRUE (qse::sampleFromWav (wav, "sine.wav", sample, error)) << error;
    sample.params.rootKey = 69;
    sample.params.loopMode = 2;
    sample.params.loopStart = 0;
    sample.params.loopEnd = 44000; // a whole number of cycles
    sample.params.releaseMs = 50.0f;
    group.samples.push_back (sample);
    instrument.groups.push_back (group);
    return writeQse (folder.pathOf ("sine.qse"), instrument);
}

/** One note for a second at 120 BPM. */
std::string oneNoteMidi (const TempFolder& folder, int note = 69)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, note), 960.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto path = folder.pathOf ("note.mid");
    juce::FileOutputStream out { juce::File (path) };
    midi.writeTo (out);
    return path;
}

float peakOf (const juce::AudioBuffer<float>& audio, int channel)
{
    return audio.getMagnitude (channel, 0, audio.getNumSamples());
}
} // namespace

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
    EXPECT_NEAR (audio->getNumSamples(), 2 * 44100, 1); // one second of note, one of tail
    EXPECT_GT (peakOf (*audio, 0), 0.2f);
    EXPECT_LT (audio->getMagnitude (0, audio->getNumSamples() - 4410, 4410), 1.0e-4f); // released
}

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
    std::vector<uint8_t> state (instrument.begin(), instrument.end());
    state.push_back (0);
    const auto* bytes = reinterpret_cast<const uint8_t*> (&params);
    state.insert (state.end(), bytes, bytes + sizeof (params));
    const int32_t groupCount = 0, current = -1; // group records not restored
    state.insert (state.end(), reinterpret_cast<const uint8_t*> (&groupCount), reinterpret_cast<const uint8_t*> (&groupCount) + 4);
    state.insert (state.end(), reinterpret_cast<const uint8_t*> (&current), reinterpret_cast<const uint8_t*> (&current) + 4);
    folder.write ("quiet.state", state);

    ASSERT_EQ (runRender (folder, "--instrument sine.qse --midi note.mid --out loud.wav").exitCode, 0);
    const auto run = runRender (folder, "--state quiet.state --midi note.mid --out quiet.wav");
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double rate = 0;
    const auto loud = readWav (folder.pathOf ("loud.wav"), rate);
    const auto quiet = readWav (folder.pathOf ("quiet.wav"), rate);
    ASSERT_NE (loud, nullptr);
    ASSERT_NE (quiet, nullptr);
    // Measured once the master gain has glided to its restored value.
    const auto levelOf = [] (const juce::AudioBuffer<float>& audio) { return audio.getMagnitude (0, 10000, 20000); };
    EXPECT_NEAR (levelOf (*quiet) / levelOf (*loud), 0.1f, 0.01f);
}

TEST (QspRender, RendersAreRepeatable)
{
    TempFolder folder;
    sineInstrument (folder);
    oneNoteMidi (folder);
    ASSERT_EQ (runRender (folder, "--instrument sine.qse --midi note.mid --out a.wav --block 100").exitCode, 0);
    ASSERT_EQ (runRender (folder, "--instrument sine.qse --midi note.mid --out b.wav --block 100").exitCode, 0);
    EXPECT_EQ (readBytes (folder.pathOf ("a.wav")), readBytes (folder.pathOf ("b.wav")));
}

struct BadInput
{
    const char* name;
    const char* arguments;
    const char* message;
};

class QspRenderRefuses : public ::testing::TestWithParam<BadInput>
{
};

TEST_P (QspRenderRefuses, WithOneClearLineAndAFailingExitCode)
{
    TempFolder folder;
    sineInstrument (folder);
    folder.write ("text.qse", { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'n', 's', 't', 'r', 'u', 'm', 'e', 'n', 't' });
    folder.write ("bad.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 });
    ASSERT_EQ (::mkfifo (folder.pathOf ("pipe.qse").c_str(), 0600), 0);

    const auto run = runRender (folder, GetParam().arguments);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_NE (run.output.find (GetParam().message), std::string::npos) << run.output;
    EXPECT_EQ (std::count (run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ (run.output.rfind ("qsp-render: ", 0), 0u) << run.output;
}

INSTANTIATE_TEST_SUITE_P (Inputs, QspRenderRefuses, ::testing::Values (
    BadInput { "MissingInstrument", "--instrument nowhere.qse", "no such instrument file" },
    BadInput { "NotAnInstrument", "--instrument text.qse", "not a Quillon instrument" },
    BadInput { "FifoAsInstrument", "--instrument pipe.qse", "not a Quillon instrument" },
    BadInput { "BadMidi", "--instrument sine.qse --midi bad.mid", "not a MIDI file" },
    BadInput { "MissingMidi", "--instrument sine.qse --midi none.mid", "cannot read MIDI file" },
    BadInput { "UnknownOption", "--loudness 11", "unknown option --loudness" }),
    [] (const auto& input) { return std::string (input.param.name); });

TEST (QspRender, AFifoNamedAsASampleIsAFileThatCannotBeRead)
{
    // The load goes on without the sample, as for any sample that cannot be read.
    TempFolder folder;
    auto instrument = smallInstrument (false);
    auto group = qse::newGroup ("pipe");
    group.params.active = 1;
    group.samples.push_back (namedSample ("pipe.wav", 44100));
    instrument.groups.push_back (std::move (group));
    writeQse (folder.pathOf ("pipe.qse"), instrument);
    ASSERT_EQ (::mkfifo (folder.pathOf ("pipe.wav").c_str(), 0600), 0);
    oneNoteMidi (folder);

    const auto run = runRender (folder, "--instrument pipe.qse --midi note.mid --out out.wav --tail 0");
    EXPECT_EQ (run.exitCode, 0) << run.output;
    double rate = 0.0;
    const auto audio = readWav (folder.pathOf ("out.wav"), rate);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (peakOf (*audio, 0), 0.0f);
}
