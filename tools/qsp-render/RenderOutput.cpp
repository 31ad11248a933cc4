#include "RenderOutput.h"

namespace
{
/** song.wav and bus 2 give song-aux2.wav; bus 0 song-main.wav. */
juce::File stemFile (const juce::File& out, int bus)
{
    const auto suffix = bus == 0 ? juce::String ("main") : "aux" + juce::String (bus);
    return out.getSiblingFile (out.getFileNameWithoutExtension() + "-" + suffix + out.getFileExtension());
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

    const int bits = options.format == RenderOptions::SampleFormat::float32 ? 32 : 24; // 32: IEEE floats
    juce::WavAudioFormat wav;
    for (auto& file : outputs)
    {
        file.path.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file.path);
        if (! stream->openedOk())
        {
            error = "cannot write " + file.path.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
            return false;
        }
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
    for (auto& file : outputs)
    {
        pointers.clear();
        for (const int channel : file.channels)
            pointers.push_back (output[channel]);
        if (! file.writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), frames))
        {
            error = "cannot write to " + file.path.getFullPathName() + " (is the disk full?)";
            return false;
        }
    }
    return true;
}

void RenderOutput::close()
{
    for (auto& file : outputs)
        file.writer.reset();
}
