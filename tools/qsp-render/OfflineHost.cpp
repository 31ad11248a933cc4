/*
 * Runs the plugin's processor with no window or audio device: sets it up, loads an instrument or a
 * saved state, then pulls audio from it block by block. Loading happens in the background, so both
 * ways of loading end in waitForLoad, which polls the processor's flags and turns the outcome into
 * a result and a message. render does not wait for anything itself, so a load has to be finished
 * before it is called.
 */
#include "OfflineHost.h"

#include "processor/CUserDialogs.h"

namespace
{
/** No one is there to answer: choosers are cancelled, messages go to the terminal. */
class HeadlessDialogs : public CUserDialogs
{
public:
    void showMessage (const juce::String& title, const juce::String& text) override
    {
        std::fprintf (stderr, "%s: %s\n", title.toRawUTF8(), text.toRawUTF8());
    }

    // An empty File stands for a cancelled choice. The callback runs before this call returns.
    void chooseFolder (const juce::String&, const juce::File&, std::function<void (const juce::File&)> done) override
    {
        done ({});
    }

    void chooseFile (const juce::String&, const juce::File&, const juce::String&,
                     std::function<void (const juce::File&)> done) override
    {
        done ({});
    }
};

// One instance serves every host and holds no state. It lives at file scope because the processor
// keeps a pointer to it.
HeadlessDialogs headlessDialogs;
} // namespace

OfflineHost::OfflineHost (const Settings& s) : settings (s)
{
    plugin = std::make_unique<CQSP>();
    plugin->dialogs = &headlessDialogs;

    // The main pair, then as many auxiliary pairs as the output has channels for.
    juce::AudioProcessor::BusesLayout layout;
    // The request is held to 1 to 16 pairs, so 0 gives the main pair and 20 gives sixteen. Buses
    // beyond it are listed as disabled rather than left out: 3 pairs mean six channels.
    const int pairs = juce::jlimit (1, 16, settings.pairs);
    for (int bus = 0; bus < 16; ++bus)
        layout.outputBuses.add (bus < pairs ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    plugin->setBusesLayout (layout);

    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    plugin->prepareToPlay (settings.sampleRate, settings.blockSize);
}

OfflineHost::~OfflineHost()
{
    plugin->releaseResources();
}

bool OfflineHost::waitForLoad (juce::String& error)
{
    // Ten minutes from now, in milliseconds.
    const auto giveUp = juce::Time::getMillisecondCounter() + 10u * 60u * 1000u;
    while (plugin->isLoading && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep (5);

    if (plugin->isLoading)
    {
        error = "the instrument did not finish loading";
        return false;
    }
    // Tested only once loading has ended, since the flag tells how the last finished load went.
    if (! plugin->lastLoadSucceeded)
    {
        error = "unable to load " + plugin->requestedInstrumentPath + ": " + plugin->lastLoadFailure();
        return false;
    }
    return true;
}

bool OfflineHost::loadInstrument (const juce::File& file, juce::String& error)
{
    // The constructor may have started loading the first library instrument.
    juce::String ignored;
    // The outcome of that earlier load does not matter, but it must be over before the flags can
    // speak for the load started below.
    waitForLoad (ignored);

    if (! file.existsAsFile())
    {
        error = "no such instrument file: " + file.getFullPathName();
        return false;
    }

    if (plugin->currentInstrumentPath == file.getFullPathName())
        return true;

    std::string name;
    // Read beforehand only to word a later failure. A nonzero result or a name that was filled in
    // counts as a header, and the load is tried either way.
    const bool hasHeader = plugin->instrument.peekHeader (file.getFullPathName().toStdString(), name, 0) != 0 || ! name.empty();
    plugin->loadInstrument (-1, file.getFullPathName(), {}, false);
    if (waitForLoad (error))
        return true;
    if (! hasHeader)
        error = "not a Quillon instrument (.qse): " + file.getFullPathName() + ": " + plugin->lastLoadFailure();
    return false;
}

bool OfflineHost::restoreState (const juce::MemoryBlock& state, juce::String& error)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    // A state job runs on the loading thread without marking a load; let it finish.
    while (plugin->loaderPool.getNumJobs() > 0)
        juce::Thread::sleep (5);
    // The finished job may itself have started a load, so its end and outcome are still awaited.
    return waitForLoad (error);
}

bool OfflineHost::render (const juce::MidiMessageSequence& events, std::int64_t totalFrames, const BlockSink& sink)
{
    const int channels = plugin->getTotalNumOutputChannels();
    juce::AudioBuffer<float> block (channels, settings.blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (std::int64_t start = 0; start < totalFrames; start += settings.blockSize)
    {
        // The last block may be short: 1000 frames in blocks of 512 give 512 and 488.
        const int frames = (int) std::min ((std::int64_t) settings.blockSize, totalFrames - start);
        // The final true keeps the allocated memory when the block shrinks.
        block.setSize (channels, frames, false, false, true);
        midi.clear();
        while (nextEvent < events.getNumEvents())
        {
            const auto& message = events.getEventPointer (nextEvent)->message;
            // At 48000 Hz an event at 0.015 s falls on frame 720, which is offset 208 in the
            // second block of 512. The scan stops at the first event past the block, so events
            // must be in time order. Times before the block are moved to its first frame.
            const std::int64_t at = std::llround (message.getTimeStamp() * settings.sampleRate);
            if (at >= start + frames)
                break;
            midi.addEvent (message, (int) std::max ((std::int64_t) 0, at - start));
            ++nextEvent;
        }

        {
            const juce::ScopedLock lock (plugin->getCallbackLock());
            if (plugin->isSuspended())
                block.clear();
            else
                plugin->processBlock (block, midi);
        }

        // Sampled once after each block, and kept as the highest figure over all render calls on
        // this host.
        mostVoices = std::max (mostVoices, plugin->instrument.voiceFigures().playing);

        // The pointers lead into the buffer that the next block overwrites, so a sink must copy
        // what it wants to keep.
        if (! sink (block.getArrayOfReadPointers(), frames, start))
            return false;
    }
    return true;
}
