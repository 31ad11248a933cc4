// The WAV files a render writes, block by block as the processor produces them:
// all chosen channels in one file, or one file per bus. Nothing of the render is
// kept in memory beyond the block being written.
#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

class RenderOutput
{
public:
    struct File
    {
        juce::File path;
        std::vector<int> channels;
        std::unique_ptr<juce::AudioFormatWriter> writer;
    };

    /** Opens every file; false with a reason when one cannot be written. */
    bool open (const RenderOptions& options, const juce::File& out, juce::String& error);
    /** Appends a block of the processor's output (all its channels) to every file. */
    bool write (const float* const* output, int frames, juce::String& error);
    /** Finishes the files (their headers give the length). */
    void close();

    const std::vector<File>& files() const { return outputs; }

private:
    std::vector<File> outputs;
    std::vector<const float*> pointers;
};
