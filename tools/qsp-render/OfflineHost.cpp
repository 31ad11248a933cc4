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

HeadlessDialogs headlessDialogs;
} // namespace

OfflineHost::OfflineHost (const Settings& s) : settings (s)
{
    plugin = std::make_unique<CQSP>();
    plugin->dialogs = &headlessDialogs;

    // The main pair, then as many auxiliary pairs as the output has channels for.
    juce::AudioProcessor::BusesLayout layout;
    const int pairs = juce::jlimit (1, 16, (settings.channels + 1) / 2);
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
    const auto giveUp = juce::Time::getMillisecondCounter() + 10u * 60u * 1000u;
    while (plugin->isLoading && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep (5);

    if (plugin->isLoading)
    {
        error = "the instrument did not finish loading";
        return false;
    }
    if (! plugin->lastLoadSucceeded)
    {
        error = "unable to load " + plugin->requestedInstrumentPath;
        return false;
    }
    return true;
}

bool OfflineHost::loadInstrument (const juce::File& file, juce::String& error)
{
    // The constructor may have started loading the first library instrument.
    juce::String ignored;
    waitForLoad (ignored);

    if (! file.existsAsFile())
    {
        error = "no such instrument file: " + file.getFullPathName();
        return false;
    }

    std::string name;
    if (plugin->instrument.peekHeader (file.getFullPathName().toStdString(), name, 0) == 0 && name.empty())
    {
        error = "not a Quillon instrument (.qse): " + file.getFullPathName();
        return false;
    }

    if (plugin->currentInstrumentPath == file.getFullPathName())
        return true;

    plugin->loadInstrument (-1, file.getFullPathName(), {}, false);
    return waitForLoad (error);
}

bool OfflineHost::restoreState (const juce::MemoryBlock& state, juce::String& error)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    // A state job runs on the loading thread without marking a load; let it finish.
    while (plugin->loaderPool.getNumJobs() > 0)
        juce::Thread::sleep (5);
    return waitForLoad (error);
}

juce::AudioBuffer<float> OfflineHost::render (const juce::MidiMessageSequence& events, double seconds,
                                              const std::function<void (double)>& progress)
{
    const int totalFrames = (int) std::ceil (seconds * settings.sampleRate);
    const int channels = plugin->getTotalNumOutputChannels();
    juce::AudioBuffer<float> output (channels, totalFrames);
    juce::AudioBuffer<float> block (channels, settings.blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (int start = 0; start < totalFrames; start += settings.blockSize)
    {
        const int frames = std::min (settings.blockSize, totalFrames - start);
        block.setSize (channels, frames, false, false, true);
        midi.clear();
        while (nextEvent < events.getNumEvents())
        {
            const auto& message = events.getEventPointer (nextEvent)->message;
            const int at = (int) std::llround (message.getTimeStamp() * settings.sampleRate);
            if (at >= start + frames)
                break;
            midi.addEvent (message, std::max (0, at - start));
            ++nextEvent;
        }

        {
            const juce::ScopedLock lock (plugin->getCallbackLock());
            if (plugin->isSuspended())
                block.clear();
            else
                plugin->processBlock (block, midi);
        }

        for (int c = 0; c < channels; ++c)
            output.copyFrom (c, start, block, c, 0, frames);

        int sounding = 0;
        for (const auto& voice : plugin->instrument.voices)
            sounding += voice->isActive() ? 1 : 0;
        mostVoices = std::max (mostVoices, sounding);

        if (progress)
            progress ((double) (start + frames) / totalFrames);
    }
    return output;
}
