// qsp-render: plays an instrument through the plug-in's real processor, offline,
// and writes the output to WAV files block by block (see --help).
//
// With no arguments it plays the demo instrument with the built-in demo phrase
// into demo.wav. Errors go to standard error and end with a non-zero exit; so do
// samples the instrument cannot open, unless --allow-missing is given.
#include "BusLevels.h"
#include "DemoPhrase.h"
#include "OfflineHost.h"
#include "RenderOptions.h"
#include "RenderOutput.h"
#include "RenderSummary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <thread>

namespace
{
// Returns the exit code, so that a caller can report and leave in one statement. --quiet does not
// silence it.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "qsp-render: %s\n", message.toRawUTF8());
    return 1;
}

void warn (const RenderOptions& options, const juce::String& message)
{
    if (! options.quiet)
        std::fprintf (stderr, "qsp-render: warning: %s\n", message.toRawUTF8());
}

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
    // Done while the tracks are still in the MidiFile, which knows the tempo and time format; the
    // merged sequence is later measured in seconds.
    midi.convertTimestampTicksToSeconds();
    // Every track is added at offset 0, so the tracks sound together rather than one after
    // another.
    for (int t = 0; t < midi.getNumTracks(); ++t)
        events.addSequence (*midi.getTrack (t), 0.0);
    events.sort();
    return true;
}

/** The demo instrument: installed, in the Standalone's library beside this program;
    in the build tree, where the build made it. */
juce::File demoInstrument()
{
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile (QSP_DEMO_INSTRUMENT_BESIDE);
    return beside.existsAsFile() ? beside : juce::File (QSP_DEMO_INSTRUMENT);
}

/** Each chosen bus with those of its channels that are written. */
std::vector<BusLevels> levelsOfBuses (const RenderOptions& options)
{
    const auto written = options.writtenChannels();
    std::vector<BusLevels> levels;
    for (const int bus : options.buses)
    {
        std::vector<int> channels;
        for (const int channel : { 2 * bus, 2 * bus + 1 })
            if (std::find (written.begin(), written.end(), channel) != written.end())
                channels.push_back (channel);
        levels.emplace_back (bus, channels);
    }
    return levels;
}

/** Every missing sample on its own line; an error unless the user allowed them. */
bool reportMissingSamples (const RenderOptions& options, const std::vector<MMissingSample>& missing)
{
    if (missing.empty())
        return true;
    for (const auto& sample : missing)
    {
        const auto line = "missing sample " + juce::String::fromUTF8 (sample.path.c_str()) + " (group \""
                        + juce::String::fromUTF8 (sample.group.c_str()) + "\")";
        // Allowed samples are warnings, which --quiet hides; otherwise each line is an error and
        // is printed regardless.
        if (options.allowMissing)
            warn (options, line);
        else
            std::fprintf (stderr, "qsp-render: %s\n", line.toRawUTF8());
    }
    if (options.allowMissing)
        return true;
    // The lines above name the samples and this one gives the count and the way round it. The exit
    // code from fail is dropped here, as the caller turns false into 1.
    fail (juce::String ((int) missing.size()) + " sample" + (missing.size() == 1 ? " is" : "s are")
          + " missing or unreadable; --allow-missing renders without them");
    return false;
}

// Runs on the worker thread and returns the exit code of the program. Whatever can be refused,
// from the state to the output files, is dealt with before the first block is rendered.
int renderWith (OfflineHost& host, const RenderOptions& options, const juce::MidiMessageSequence& events)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::String error;
    if (options.state.isNotEmpty())
    {
        juce::MemoryBlock state;
        // An empty file counts as unreadable, so restoreState is not called without data.
        if (! cwd.getChildFile (options.state).loadFileAsData (state) || state.isEmpty())
            return fail ("cannot read state file " + options.state);
        if (! host.restoreState (state, error))
            return fail (error);
    }
    // With --state alone nothing is loaded on top of it. With both options the instrument is
    // loaded after the state, and with neither the demo instrument is used.
    if (options.instrument.isNotEmpty() || options.state.isEmpty())
    {
        const auto instrument = options.instrument.isNotEmpty() ? cwd.getChildFile (options.instrument) : demoInstrument();
        if (! host.loadInstrument (instrument, error))
            return fail (error);
    }

    RenderReport report;
    // Asked of the processor, because with --state alone or the demo the command line names no
    // instrument.
    report.instrument = host.processor().getCurrentInstrumentPath();
    report.missingSamples = host.processor().instrument.missingSamples().entries();
    // Comes before the output is opened, so a render refused for missing samples does not touch
    // the output files.
    if (! reportMissingSamples (options, report.missingSamples))
        return 1;

    RenderOutput output;
    if (! output.open (options, cwd.getChildFile (options.out), error))
        return fail (error);

    report.sampleRate = options.sampleRate;
    report.format = options.format;
    // The last event plus the tail, rounded up to a whole frame: an end at 10 s with a 3 s tail at
    // 48000 Hz is 624000 frames. Without events only the tail remains.
    report.frames = (std::int64_t) std::ceil ((events.getEndTime() + options.tailSeconds) * options.sampleRate);
    report.buses = levelsOfBuses (options);

    ProgressBar bar (! options.quiet);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Each block is measured, shown as progress and written while it is at hand. A failed write
    // leaves its reason in error, the same string reported below when finished is false.
    const bool finished = host.render (events, report.frames, [&] (const float* const* block, int frames, std::int64_t start)
    {
        for (auto& bus : report.buses)
            bus.add (block, frames, start);
        bar.show (start + frames, report.frames, options.sampleRate);
        return output.write (block, frames, error);
    });
    // The bar is cleared before anything else is printed, and the files are closed before the
    // result is looked at, so a failed render finishes them as well.
    bar.finish();
    output.close();
    if (! finished)
        return fail (error);

    // Taken after close, so the time covers rendering and finishing the files but not loading the
    // instrument.
    report.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    report.voicesUsed = host.mostVoicesSounding();
    for (const auto& file : output.files())
        report.files.push_back (file.path);
    report.peakMemoryBytes = peakMemoryBytes();

    for (const auto& warning : clipWarnings (report))
        warn (options, warning);
    // --json prints its summary even with --quiet. Warnings go to standard error, so standard
    // output holds the JSON alone.
    if (options.json)
        std::printf ("%s", describeJson (report).toRawUTF8());
    else if (! options.quiet)
        std::printf ("%s", describeText (report).toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    juce::String error;
    if (! RenderOptions::parse (arguments, options, error))
        return fail (error);
    if (options.help)
    {
        std::printf ("%s", RenderOptions::usage());
        return 0;
    }

    juce::MidiMessageSequence events;
    // Read before the processor is created, so a bad MIDI file ends the program early.
    if (options.midi.isNotEmpty())
    {
        if (! readMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.midi), events, error))
            return fail (error);
    }
    else
    {
        events = demoPhrase();
    }

    // Declared before host so that it is destroyed after it: JUCE's message system has to outlive
    // the processor.
    const juce::ScopedJuceInitialiser_GUI juce;
    OfflineHost::Settings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    settings.pairs = options.enabledPairs();
    OfflineHost host (settings);

    // The processor lives on the message thread; the render runs beside it.
    int result = 0;
    // The captures by reference hold because the thread is joined before main returns.
    std::thread worker ([&]
    {
        result = renderWith (host, options, events);
        // Reached however renderWith returns, early failures included; without it the loop below
        // would keep the program running.
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    // The loop can end slightly before the thread does. Joining makes result safe to read without
    // a lock, and a thread destroyed unjoined would terminate the program.
    worker.join();
    return result;
}
