// Drives the real processor the way a host renders offline: buses laid out,
// prepared, loads awaited, blocks processed under the callback lock (silence
// while processing is suspended), and every dialog answered headlessly.
// Construct it on the message thread; load, restore and render on another thread
// while the message thread runs its dispatch loop, as in a host.
#pragma once

#include "processor/CQSP.h"

#include <functional>

class OfflineHost
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int channels = 2;
    };

    explicit OfflineHost (const Settings& settings);
    ~OfflineHost();

    /** Loads an instrument file and waits for the load; false with a reason on failure. */
    bool loadInstrument (const juce::File& file, juce::String& error);
    /** Restores a state blob (which names its instrument) and waits for its load. */
    bool restoreState (const juce::MemoryBlock& state, juce::String& error);

    /** Renders the events (timestamps in seconds) for the given length. The
        progress callback gets the fraction done after each block. */
    juce::AudioBuffer<float> render (const juce::MidiMessageSequence& events, double seconds,
                                     const std::function<void (double)>& progress);

    int mostVoicesSounding() const { return mostVoices; }
    CQSP& processor() { return *plugin; }

private:
    bool waitForLoad (juce::String& error);

    Settings settings;
    std::unique_ptr<CQSP> plugin;
    int mostVoices = 0;
};
