// qsp-demo-samples <instrument folder> <work folder>
// Synthesises the samples of the demo instruments and writes their WAV files and
// JSON descriptions: the electric piano's WAVs into
// "<instrument folder>/DemoElectricPiano-samples", everything else into the work
// folder, where the panel program puts the layout and background.
#include "DemoInstruments.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace
{
bool writeWav (const juce::File& file, const demo::LoopedAudio& sound, int rootKey)
{
    const auto& audio = sound.audio;
    juce::StringPairArray metadata;
    metadata.set ("MidiUnityNote", juce::String (rootKey));
    if (sound.loopEnd > sound.loopStart)
    {
        // Stored as this player reads it: the end is the frame playback wraps at.
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Type", "0");
        metadata.set ("Loop0Start", juce::String (sound.loopStart));
        metadata.set ("Loop0End", juce::String (sound.loopEnd));
    }

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), demo::sampleRate, (unsigned int) audio.channels(), 16, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    const float* channels[] = { audio.left.data(), audio.channels() > 1 ? audio.right.data() : nullptr, nullptr };
    return writer->writeFromFloatArrays (channels, audio.channels(), audio.frames());
}

template <typename Work>
void onSeveralThreads (size_t count, Work&& work)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> threads;
    const unsigned threadCount = std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back ([&]
        {
            for (size_t i = next++; i < count; i = next++)
                work (i);
        });
    for (auto& thread : threads)
        thread.join();
}

float peakOf (const demo::Audio& audio)
{
    float peak = 0.0f;
    for (const auto* channel : { &audio.left, &audio.right })
        for (const float x : *channel)
            peak = std::max (peak, std::abs (x));
    return peak;
}

/** Synthesises every distinct WAV of an instrument, scales them all by one gain
    that brings the loudest peak just under full scale (so their balance stays),
    and writes them. Returns each file's sound by path, or nothing on a failure. */
std::optional<std::map<juce::String, demo::LoopedAudio>> writeSamples (const std::vector<const demo::SamplePlan*>& samples)
{
    std::vector<demo::LoopedAudio> sounds (samples.size());
    onSeveralThreads (samples.size(), [&] (size_t i) { sounds[i] = samples[i]->make(); });

    float peak = 0.0f;
    for (const auto& sound : sounds)
        peak = std::max (peak, peakOf (sound.audio));
    const float gain = peak > 0.0f ? std::min (1.0f, 0.95f / peak) : 1.0f;

    std::atomic<bool> failed { false };
    for (const auto* sample : samples)
        failed = failed || ! sample->wav.getParentDirectory().createDirectory();
    onSeveralThreads (samples.size(), [&] (size_t i)
    {
        for (auto* channel : { &sounds[i].audio.left, &sounds[i].audio.right })
            for (auto& x : *channel)
                x *= gain;
        if (! writeWav (samples[i]->wav, sounds[i], samples[i]->rootKey))
        {
            std::cerr << "qsp-demo-samples: cannot write " << samples[i]->wav.getFullPathName() << "\n";
            failed = true;
        }
    });
    if (failed)
        return std::nullopt;

    std::map<juce::String, demo::LoopedAudio> byPath;
    for (size_t i = 0; i < samples.size(); ++i)
        byPath[samples[i]->wav.getFullPathName()] = std::move (sounds[i]);
    return byPath;
}

bool writeInstrument (demo::InstrumentPlan plan)
{
    std::vector<const demo::SamplePlan*> distinct;
    std::map<juce::String, bool> seen;
    for (const auto& group : plan.groups)
        for (const auto& sample : group.samples)
            if (! std::exchange (seen[sample.wav.getFullPathName()], true))
                distinct.push_back (&sample);

    const auto sounds = writeSamples (distinct);
    if (! sounds)
        return false;
    for (auto& group : plan.groups)
        for (auto& sample : group.samples)
            demo::completeSampleParams (*sample.params, sounds->at (sample.wav.getFullPathName()));

    if (! plan.description.replaceWithText (juce::JSON::toString (demo::descriptionOf (plan))))
    {
        std::cerr << "qsp-demo-samples: cannot write " << plan.description.getFullPathName() << "\n";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: qsp-demo-samples <instrument folder> <work folder>\n";
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto instruments = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto work = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    if (! instruments.createDirectory() || ! work.createDirectory())
    {
        std::cerr << "qsp-demo-samples: cannot create the output folders\n";
        return 1;
    }

    const bool ok = writeInstrument (demo::electricPiano (instruments.getChildFile ("DemoElectricPiano-samples"), work))
                    && writeInstrument (demo::musicBox (work));
    return ok ? 0 : 1;
}
