// WAV files of every sample width and channel count, with and without loops and
// odd-sized chunks, and embedded records of both formats; each carries a trailer
// with a streaming or memory setting, a loop mode and a crossfade.
#include "SeedWriter.h"

#include "FuzzPlay.h"
#include "support/RecordFixture.h"
#include "support/WavFixture.h"

namespace qspseeds
{
namespace
{
// The settings cycle at different rates with the variant number, so neighbouring seeds differ in
// several ways at once. Variant 5 with 264 frames streams with sixteenBit off, a 1024-frame
// buffer, loop mode 2, crossfade 1, note 53, interpolation 1 and a loop from 66 to 263. There must
// be at least 1 frame: the end values are the last frame's index, and 0 frames would wrap round to
// a huge unsigned number.
qspfuzz::PlayOptions optionsFor (int variant, int frames)
{
    qspfuzz::PlayOptions options;
    options.streaming = (variant & 1) != 0;
    options.sixteenBit = (variant & 2) != 0;
    options.streamBufferFrames = 1024 + 512 * (variant % 5);
    options.loopMode = variant % 3;
    options.loopCrossfade = (variant / 3) % 4;
    options.endFrame = (std::uint64_t) frames - 1;
    options.loopStart = (std::uint64_t) frames / 4;
    options.loopEnd = (std::uint64_t) frames - 1;
    options.note = 48 + variant;
    options.interpolation = variant % 4;
    return options;
}

// Takes the bytes by value, so a caller that passes a named buffer keeps it without the trailer.
Bytes withTrailer (Bytes bytes, const qspfuzz::PlayOptions& options)
{
    options.appendTrailer (bytes);
    return bytes;
}
} // namespace

void writeSoundSeeds (SeedWriter& writer)
{
    using namespace qsptest;
    int variant = 0;

    for (const int bits : { 8, 16, 24, 32 })
        for (const int channels : { 1, 2 })
        {
            // The variant runs from 0 to 7 and steps once per channel count, so the even numbers
            // are the mono files, and they alone get loops below. Lengths go from 64 to 344
            // frames.
            const int frames = 64 + 40 * variant;
            WavSpec format (bits, channels, sineSamples (frames, channels, 0.03));
            if (variant % 2 == 0)
            {
                format.unityNote = 60;
                format.loops = { { (std::uint32_t) frames / 4, (std::uint32_t) frames - 1 }, { 1, 2 } };
            }
            // True for variants 0, 3 and 6. Seven bytes is an odd length, which RIFF follows with
            // a pad byte.
            if (variant % 3 == 0)
                format.extraChunks.push_back ({ "inst", Bytes (7, 0x3c) });
            if (variant % 4 == 1)
                format.extraChunks.push_back ({ "cue ", Bytes (28, 0) });

            const auto name = std::to_string (bits) + "bit-" + std::to_string (channels) + "ch";
            writer.write ("wav", name + ".wav", withTrailer (makeWav (format), optionsFor (variant, frames)));
            ++variant;
        }

    // A walk that ends early, and a file with no data chunk.
    writer.write ("wav", "riff-size-4.wav", riffWave ({}, 4));
    writer.write ("wav", "no-data.wav", riffWave ({ { "fmt ", fmtBody (1, 2, 44100, 4, 16) } }));

    variant = 0;
    for (const int format : { 2, 4 })
        for (const int channels : { 1, 2 })
            for (const std::uint32_t offset : { 0u, 37u })
            {
                const int frames = 80 + 30 * variant;
                const auto samples = sineSamples (frames, channels, 0.05);
                const auto data = format == 2 ? pcmBytes (samples, 16) : floatBytes (samples);
                // Filler ahead of the record, so that one record starts at the first byte and the
                // next at an odd position.
                Bytes bytes (offset, 0xA5);
                const auto record = embeddedRecord (format, 44100, channels, frames, data);
                bytes.insert (bytes.end(), record.begin(), record.end());

                auto options = optionsFor (variant, frames);
                // Replaces the variant's choice so that the flag agrees with the sample data built
                // above.
                options.sixteenBit = format == 2;
                // Must equal the filler's length, which is where the record begins.
                options.recordOffset = offset;
                const auto name = "format" + std::to_string (format) + "-" + std::to_string (channels) + "ch-at"
                                + std::to_string (offset);
                writer.write ("embedded_record", name, withTrailer (bytes, options));
                ++variant;
            }
}
} // namespace qspseeds
