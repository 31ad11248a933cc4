// What a render reports: the files written, length, peak, RMS and clipped samples
// of every bus, voices, real-time factor, the samples the instrument went without
// and the tool's peak memory; as text or as JSON for scripts. And the progress
// line shown on a terminal while it runs.
#pragma once

#include "BusLevels.h"
#include "RenderOutput.h"

#include "engine/MMissingSamples.h"

#include <juce_audio_basics/juce_audio_basics.h>

struct RenderReport
{
    juce::String instrument;
    std::vector<juce::File> files;
    std::int64_t frames = 0;
    double sampleRate = 48000.0;
    RenderOptions::SampleFormat format = RenderOptions::SampleFormat::int24;
    std::vector<BusLevels> buses;
    int voicesUsed = 0;
    double wallSeconds = 0.0;
    std::vector<MMissingSample> missingSamples;
    std::int64_t peakMemoryBytes = 0;

    double seconds() const { return (double) frames / sampleRate; }
    double realTimeFactor() const { return wallSeconds > 0.0 ? seconds() / wallSeconds : 0.0; }
    bool clipped() const;
};

/** The human-readable summary, for standard output. */
juce::String describeText (const RenderReport& report);
/** The same as one JSON document. */
juce::String describeJson (const RenderReport& report);
/** One warning line per bus that clipped; empty when none did. */
juce::StringArray clipWarnings (const RenderReport& report);

/** The most memory this process has held so far (its peak resident set). */
std::int64_t peakMemoryBytes();

/** A one-line progress bar with the rendered and remaining time, on a terminal only;
    redrawn at most ten times a second. */
class ProgressBar
{
public:
    explicit ProgressBar (bool wanted);
    void show (std::int64_t framesDone, std::int64_t totalFrames, double sampleRate);
    /** Clears the line, so that what follows starts on a clean one. */
    void finish();

private:
    bool onTerminal;
    bool shown = false;
    double startedMs;
    double lastDrawnMs = -1.0e9;
};
