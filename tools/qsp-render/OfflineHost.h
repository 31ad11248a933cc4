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
        /** Stereo output pairs enabled, the main bus first. */
        int pairs = 1;
    };

    explicit OfflineHost (const Settings& settings);
    ~OfflineHost();

    /** Loads an instrument file and waits for the load; false with a reason on failure. */
    bool loadInstrument (const juce::File& file, juce::String& error);
    /** Restores a state blob (which names its instrument) and waits for its load. */
    bool restoreState (const juce::MemoryBlock& state, juce::String& error);

    /** Takes each rendered block (every output channel, frames, its first frame in
        the render) as it comes; false stops the render. */
    using BlockSink = std::function<bool (const float* const* output, int frames, std::int64_t start)>;

    /** Renders the events (timestamps in seconds) for the given number of frames,
        one block at a time into the sink; false when the sink stopped it. */
    bool render (const juce::MidiMessageSequence& events, std::int64_t totalFrames, const BlockSink& sink);

    int mostVoicesSounding() const { return mostVoices; }
    CQSP& processor() { return *plugin; }

private:
    bool waitForLoad (juce::String& error);

    Settings settings;
    std::unique_ptr<CQSP> plugin;
    int mostVoices = 0;
};
