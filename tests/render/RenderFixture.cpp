/*
 * Writes the input files of a render into a temporary folder, runs the render tool and reads its
 * WAV output back as floats. The instrument and the MIDI file get fixed names in that folder, and
 * their paths are returned for the caller to put into the tool's arguments. Levels are then
 * measured on the buffer read back.
 */
#include "RenderFixture.h"

#include <gtest/gtest.h>

namespace qsptest
{
ToolRun runRender (const TempFolder& folder, const std::string& arguments)
{
    return runTool (folder, QSP_RENDER_PATH, arguments);
}

std::unique_ptr<juce::AudioBuffer<float>> readWav (const std::string& path, double& sampleRate)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream, and the final true has the stream deleted even when no reader
    // can be made. In that case sampleRate keeps its old value.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (juce::File (path)), true));
    if (reader == nullptr)
        return nullptr;
    sampleRate = reader->sampleRate;
    auto audio = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (audio.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

/** A sine instrument: one group of one looped sample, routed to the given output
    bus, at the given instrument gain. */
std::string sineInstrument (const TempFolder& folder, int outputBus, float gainDb)
{
    const auto wav = folder.write ("sine.wav", makeWav (WavSpec (16, 2, sineSamples (44100, 2, 440.0 / 44100.0, 0.5f))));
    auto instrument = qse::newInstrument();
    instrument.name = "Sine";
    instrument.params.diskStreamingSetting = 0;
    instrument.params.gainDb = gainDb;
    auto group = qse::newGroup ("Sine");
    group.params.active = 1;
    group.params.outputBus = outputBus;
    qse::SampleEntry sample;
    std::string error;
    EXPECT_TRUE (qse::sampleFromWav (wav, "sine.wav", sample, error)) << error;
    // Key 69 is the A at 440 Hz, the pitch of the sine, so that note plays the sample
    // untransposed.
    sample.params.rootKey = 69;
    sample.params.loopMode = 2;
    sample.params.loopStart = 0;
    sample.params.loopEnd = 44000; // a whole number of cycles
    sample.params.releaseMs = 50.0f;
    // Both push_back calls copy, so the sample must be complete before it joins the group, and the
    // group before it joins the instrument.
    group.samples.push_back (sample);
    instrument.groups.push_back (group);
    return writeQse (folder.pathOf ("sine.qse"), instrument);
}

/** One note for a second at 120 BPM. */
std::string oneNoteMidi (const TempFolder& folder, int note)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
    // In ticks: 960 at 480 per quarter note is two quarters, which last one second at the MIDI
    // default of 120 BPM, as no tempo is written.
    track.addEvent (juce::MidiMessage::noteOff (1, note), 960.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto path = folder.pathOf ("note.mid");
    // Braces, because parentheses would declare a function here. The stream flushes what it holds
    // when it is destroyed on return.
    juce::FileOutputStream out { juce::File (path) };
    midi.writeTo (out);
    return path;
}

float peakOf (const juce::AudioBuffer<float>& audio, int channel)
{
    return audio.getMagnitude (channel, 0, audio.getNumSamples());
}
} // namespace qsptest
