/*
 * Writes the rendered blocks to one WAV file, or to one per bus, converting samples to integers
 * unless the files hold floats. open decides which processor channels go to which file and sizes
 * the shared buffers, write then reuses those buffers for each block, and close ends the files.
 * The calls must come in that order, since write relies on the writers and on the block size that
 * open stored.
 */
#include "RenderOutput.h"

#include <cmath>
#include <limits>

namespace
{
/** song.wav and bus 2 give song-aux2.wav; bus 0 song-main.wav. */
juce::File stemFile (const juce::File& out, int bus)
{
    const auto suffix = bus == 0 ? juce::String ("main") : "aux" + juce::String (bus);
    return out.getSiblingFile (out.getFileNameWithoutExtension() + "-" + suffix + out.getFileExtension());
}

/** Full scale and beyond to the largest magnitudes, anything that is not a number
    to silence; the writer keeps the top 24 bits. */
void toLeftJustifiedInts (const float* samples, int* ints, int frames)
{
    // A double holds 2147483647 exactly, which a float cannot. Values strictly inside -1 to 1
    // therefore stay within int after scaling: 0.5 becomes 1073741824.
    constexpr double scale = (double) std::numeric_limits<int>::max();
    for (int i = 0; i < frames; ++i)
    {
        const double value = samples[i];
        ints[i] = std::isnan (value) ? 0
                : value >= 1.0 ? std::numeric_limits<int>::max()
                : value <= -1.0 ? std::numeric_limits<int>::min()
                : (int) std::lround (value * scale);
    }
}
} // namespace

bool RenderOutput::open (const RenderOptions& options, const juce::File& out, juce::String& error)
{
    const auto channels = options.writtenChannels();
    if (options.stems)
        for (const int bus : options.buses)
            outputs.push_back ({ stemFile (out, bus), { 2 * bus, 2 * bus + 1 }, {} });
    else
        outputs.push_back ({ out, channels, {} });

    floats = options.format == RenderOptions::SampleFormat::float32;
    const int bits = floats ? 32 : 24; // 32: IEEE floats
    blockSize = options.blockSize;
    std::size_t mostChannels = 0;
    for (const auto& file : outputs)
        mostChannels = std::max (mostChannels, file.channels.size());
    // One slot more than the widest file has channels, for the closing null.
    pointers.assign (mostChannels + 1, nullptr);
    if (! floats)
        converted.assign (mostChannels * (std::size_t) blockSize, 0);
    juce::WavAudioFormat wav;
    for (auto& file : outputs)
    {
        // FileOutputStream continues at the end of an existing file, so an old render has to go
        // first.
        file.path.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file.path);
        if (! stream->openedOk())
        {
            error = "cannot write " + file.path.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
            return false;
        }
        // The writer takes over the stream only if it is created; until the release below the
        // unique_ptr still deletes it on the error path.
        file.writer.reset (wav.createWriterFor (stream.get(), options.sampleRate, (unsigned int) file.channels.size(), bits, {}, 0));
        if (file.writer == nullptr)
        {
            error = "cannot write a WAV file with " + juce::String ((int) file.channels.size()) + " channels";
            return false;
        }
        stream.release(); // the writer owns it now
    }
    return true;
}

bool RenderOutput::write (const float* const* output, int frames, juce::String& error)
{
    jassert (frames <= blockSize);
    for (auto& file : outputs)
    {
        for (std::size_t c = 0; c < file.channels.size(); ++c)
        {
            // Indexed by the processor's own channel number, not by position in the file, so
            // output must reach up to the highest chosen bus.
            const float* samples = output[file.channels[c]];
            if (floats)
            {
                // The writer's interface takes int pointers even for float files; the bits pass
                // through unconverted.
                pointers[c] = reinterpret_cast<const int*> (samples);
                continue;
            }
            // Each channel has its own stretch of blockSize ints: with 512 frames, channel 2
            // starts at 1024. More frames than that would run into the next channel.
            int* ints = converted.data() + c * (std::size_t) blockSize;
            toLeftJustifiedInts (samples, ints, frames);
            pointers[c] = ints;
        }
        pointers[file.channels.size()] = nullptr;
        if (! file.writer->write (pointers.data(), frames))
        {
            error = "cannot write to " + file.path.getFullPathName() + " (is the disk full?)";
            return false;
        }
    }
    return true;
}

void RenderOutput::close()
{
    // Destroying a writer completes its header and closes its stream. The paths stay, so files()
    // can still be read for the report.
    for (auto& file : outputs)
        file.writer.reset();
}
