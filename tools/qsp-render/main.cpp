// qsp-render: plays an instrument through the plug-in's real processor, offline,
// and writes the output to a WAV file.
//
//   qsp-render [--instrument FILE.qse] [--state BLOB] [--midi FILE.mid] [--out FILE.wav]
//              [--rate HZ] [--block FRAMES] [--channels N] [--tail SECONDS]
//
// With no arguments it plays the demo instrument with the built-in demo phrase
// into demo.wav.
#include "DemoPhrase.h"
#include "OfflineHost.h"
#include "RenderSummary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <map>
#include <thread>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "qsp-render: %s\n", message.toRawUTF8());
    return 1;
}

const char* usage = "usage: qsp-render [--instrument FILE.qse] [--state BLOB] [--midi FILE.mid] [--out FILE.wav]\n"
                    "                  [--rate HZ] [--block FRAMES] [--channels N] [--tail SECONDS]\n";

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& events, juce::String& error)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk())
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }
    if (! midi.readFrom (in) || midi.getNumTracks() == 0)
    {
        error = "not a MIDI file: " + file.getFullPathName();
        return false;
    }
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        events.addSequence (*midi.getTrack (t), 0.0);
    events.sort();
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file with " + juce::String (audio.getNumChannels()) + " channels";
        return false;
    }
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

int main (int argc, char** argv)
{
    std::map<juce::String, juce::String> options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String key (argv[i]);
        if (key == "--help" || key == "-h")
        {
            std::printf ("%s", usage);
            return 0;
        }
        if (! key.startsWith ("--") || i + 1 >= argc)
            return fail ("unexpected argument " + key + " (see --help)");
        options[key.substring (2)] = juce::String::fromUTF8 (argv[++i]);
    }
    for (const auto& [key, value] : options)
        if (! juce::StringArray { "instrument", "state", "midi", "out", "rate", "block", "channels", "tail" }.contains (key))
            return fail ("unknown option --" + key + " (see --help)");

    const auto get = [&options] (const char* key, const juce::String& fallback)
    {
        const auto found = options.find (key);
        return found == options.end() ? fallback : found->second;
    };
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    OfflineHost::Settings settings;
    settings.sampleRate = get ("rate", "48000").getDoubleValue();
    settings.blockSize = get ("block", "512").getIntValue();
    settings.channels = get ("channels", "2").getIntValue();
    const double tail = get ("tail", "3").getDoubleValue();
    if (settings.sampleRate < 8000.0 || settings.sampleRate > 384000.0)
        return fail ("the sample rate must lie between 8000 and 384000 Hz");
    if (settings.blockSize < 1 || settings.blockSize > 65536)
        return fail ("the block size must lie between 1 and 65536 frames");
    if (settings.channels < 1 || settings.channels > 32)
        return fail ("the output has 1 to 32 channels");

    juce::MidiMessageSequence events;
    if (options.count ("midi") != 0)
    {
        juce::String error;
        if (! readMidiFile (cwd.getChildFile (options["midi"]), events, error))
            return fail (error);
    }
    else
    {
        events = demoPhrase();
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost host (settings);

    // The processor lives on the message thread; the render runs beside it.
    int result = 0;
    std::thread worker ([&]
    {
        result = [&]
        {
            juce::String error;
            if (options.count ("state") != 0)
            {
                juce::MemoryBlock state;
                if (! cwd.getChildFile (options["state"]).loadFileAsData (state) || state.isEmpty())
                    return fail ("cannot read state file " + options["state"]);
                if (! host.restoreState (state, error))
                    return fail (error);
            }
            if (options.count ("instrument") != 0 || options.count ("state") == 0)
            {
                const auto instrument = cwd.getChildFile (get ("instrument", QSP_DEMO_INSTRUMENT));
                if (! host.loadInstrument (instrument, error))
                    return fail (error);
            }

            const double length = events.getEndTime() + tail;
            ProgressBar bar;
            const auto started = juce::Time::getMillisecondCounterHiRes();
            auto audio = host.render (events, length, [&bar] (double done) { bar.show (done); });
            bar.finish();
            const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

            if (audio.getNumChannels() > settings.channels)
                audio.setSize (settings.channels, audio.getNumSamples(), true);

            const auto out = cwd.getChildFile (get ("out", "demo.wav"));
            if (! writeWav (out, audio, settings.sampleRate, error))
                return fail (error);

            printRenderSummary (audio, settings.sampleRate, host.mostVoicesSounding(), wallSeconds, out);
            return 0;
        }();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    worker.join();
    return result;
}
