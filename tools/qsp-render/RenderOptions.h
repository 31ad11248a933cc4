// The command line of qsp-render: every option, its accepted range, and what a
// render is asked to produce. Values out of range are refused with the range.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

struct RenderOptions
{
    enum class SampleFormat
    {
        int24,
        float32
    };

    static constexpr int busCount = 16;

    juce::String instrument, state, midi;
    juce::String out { "demo.wav" };
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 3.0;
    /** The buses written, main bus 0 first; each bus is a stereo pair of channels. */
    std::vector<int> buses { 0 };
    /** Set by --channels: only the first this many channels of the chosen buses. */
    std::optional<int> channels;
    SampleFormat format = SampleFormat::int24;
    bool stems = false;
    bool allowMissing = false;
    bool quiet = false;
    bool json = false;
    bool help = false;

    /** The output channels the render writes, in file order. */
    std::vector<int> writtenChannels() const;
    /** The stereo pairs the processor must have enabled: up to the highest chosen bus. */
    int enabledPairs() const;

    /** False with a one-line reason when an argument is unknown, malformed or out of range. */
    static bool parse (const juce::StringArray& arguments, RenderOptions& options, juce::String& error);
    static const char* usage();
};

/** "Main" for bus 0, "Aux 3" for bus 3. */
juce::String busName (int bus);
