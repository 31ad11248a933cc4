#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Prints length, peak and RMS of every output pair, voices used and the
    real-time factor of a render. */
void printRenderSummary (const juce::AudioBuffer<float>& audio, double sampleRate, int voicesUsed,
                         double wallSeconds, const juce::File& written);

/** A one-line progress bar on a terminal; nothing when the output is not a terminal. */
class ProgressBar
{
public:
    ProgressBar();
    void show (double fraction);
    void finish();

private:
    bool onTerminal;
    int lastShown = -1;
};
