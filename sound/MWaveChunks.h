// What the chunk walk of a RIFF/WAVE file learns: the frame layout, where the
// frames are, and the loop and root key of the "smpl" chunk.
#pragma once

#include <cstdint>
#include <cstdio>

struct MWaveFacts
{
    std::int64_t dataOffset = 0;      // file position of the first frame
    std::int32_t sampleRate = 44100;
    std::int32_t channelCount = 2;
    bool hasSampleChunk = false;
    bool hasLoop = false;
    std::int32_t bytesPerSample = 0;  // 1 to 4 once a "fmt " chunk was read
    bool floatSamples = false;        // 32-bit IEEE floats rather than integers
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    std::uint64_t blockAlignment = 0; // bytes per frame
    std::uint64_t riffSize = 0;
    std::int64_t frameCount = 0;
    std::uint8_t rootKey = 0;

    /** Same channel count and sample width: buffers sized for one fit the other. */
    bool sameFrameLayout (const MWaveFacts& other) const noexcept
    {
        return channelCount == other.channelCount && bytesPerSample == other.bytesPerSample
            && blockAlignment == other.blockAlignment && floatSamples == other.floatSamples;
    }
};

/** Walks the chunks of the whole file. False for anything but 8-, 16-, 24- or 32-bit
    integer PCM or 32-bit float in one or two channels (plain or in the extensible
    format), including a "data" chunk before any "fmt ".
    The frame count never exceeds the bytes the file holds after the data offset. */
bool readWaveFacts (std::FILE* file, MWaveFacts& facts);
/** The same walk of a file of fileBytes bytes whose first headBytes bytes were
    already read into head: what lies there is taken from it, the rest is read
    by position (the stream's position is neither used nor moved). */
bool readWaveFacts (std::FILE* file, std::int64_t fileBytes, const std::uint8_t* head, std::int64_t headBytes, MWaveFacts& facts);
