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
    /** Appends a block of the processor's output (all its channels, at most the
        block size given to open) to every file. Allocates nothing. */
    bool write (const float* const* output, int frames, juce::String& error);
    /** Finishes the files (their headers give the length). */
    void close();

    const std::vector<File>& files() const { return outputs; }

private:
    std::vector<File> outputs;
    bool floats = false;
    /** The writers take integer samples left-justified in 32 bits (floats as they are),
        one pointer per channel and a null after the last. */
    std::vector<const int*> pointers;
    std::vector<int> converted;
    int blockSize = 0;
};
