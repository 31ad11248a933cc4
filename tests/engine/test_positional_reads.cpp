// Reads by position: the instrument reader's window gives the bytes as they lie
// in the file across its edges, without moving the stream; a WAV file's chunks
// and frames beyond its first read are found and read exactly.
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MBoundedReader.h"
#include "platform/QspPlatform.h"
#include "sound/MWaveFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace qsptest;

namespace
{
// Builds a byte sequence of known layout and WAV files with their chunks in different orders,
// reads them at scattered positions and compares the result with the source bytes. The instrument
// reader is run on a real file and, where the platform has them, on a memory stream, through the
// same checks. The layout constants fix where each part begins, so the builder and the checks must
// both follow them.
constexpr std::size_t textLength = 16390; // a text across the edge of the reader's first window
constexpr std::size_t blockLength = 40000; // a block longer than the window
// The extra 1 is the zero byte that ends the text: 16390 + 1 + 40000 puts the tail at 56391.
constexpr std::size_t tailStart = textLength + 1 + blockLength;

// Values run from 1 to 250, so the block holds no zero byte. The i / 251 term shifts the pattern
// as it goes: without it, the bytes would repeat every 250 and a read from the wrong place could
// still match.
std::uint8_t patternAt (std::size_t i)
{
    return (std::uint8_t) (1 + (i * 7 + i / 251) % 250);
}

/** A text of 'a's ended by a zero byte, a patterned block, and 100 patterned bytes. */
Bytes readerBytes()
{
    Bytes bytes (textLength, (std::uint8_t) 'a');
    bytes.push_back (0);
    for (std::size_t i = 0; i < blockLength + 100; ++i)
        bytes.push_back (patternAt (i));
    return bytes;
}

void checkReads (std::FILE* stream, const Bytes& expected)
{
    const auto start = qsp::tellFile (stream);
    MBoundedReader reader (stream);
    ASSERT_EQ (reader.remaining(), (std::int64_t) expected.size());

    std::string text;
    // The limit counts the zero byte too, hence the extra 1; the text handed back does not contain
    // it.
    ASSERT_TRUE (reader.readString (text, textLength + 1));
    EXPECT_EQ (text, std::string (textLength, 'a'));

    Bytes block (blockLength);
    ASSERT_TRUE (reader.read (block.data(), (std::int64_t) block.size()));
    EXPECT_TRUE (std::equal (block.begin(), block.end(), expected.begin() + (std::ptrdiff_t) textLength + 1));

    // Back before the window and across its edge again.
    std::uint8_t across[20];
    // These 20 bytes cover the last ten letters of the text, its zero byte and the first nine
    // bytes of the block.
    ASSERT_TRUE (reader.seek (16380));
    ASSERT_TRUE (reader.read (across, sizeof (across)));
    EXPECT_EQ (std::memcmp (across, expected.data() + 16380, sizeof (across)), 0);

    ASSERT_TRUE (reader.seek ((std::int64_t) tailStart));
    std::uint8_t tail[100];
    // Asking for 101 bytes fails as a whole and must leave the position alone, since the next read
    // takes all 100 from the same place.
    EXPECT_FALSE (reader.read (tail, 101)) << "more than the file holds";
    ASSERT_TRUE (reader.read (tail, 100));
    EXPECT_EQ (std::memcmp (tail, expected.data() + tailStart, sizeof (tail)), 0);
    EXPECT_EQ (reader.remaining(), 0);

    EXPECT_EQ (qsp::tellFile (stream), start) << "the stream stays where it was";
}
} // namespace

TEST (PositionalReads, TheInstrumentReaderGivesTheBytesAsTheyLieAcrossItsWindow)
{
    const auto bytes = readerBytes();
    TempFolder folder;
    std::FILE* file = qsp::openFileUtf8 (folder.write ("reader.bin", bytes), "rb");
    ASSERT_NE (file, nullptr);
    {
        SCOPED_TRACE ("a file");
        checkReads (file, bytes);
    }
    std::fclose (file);

#if ! defined(_WIN32)
    // fmemopen wants a writable buffer and reads from it directly, so the copy has to outlive the
    // stream. Such a stream has no file descriptor, which means the reader cannot depend on one.
    auto copy = bytes;
    std::FILE* memory = fmemopen (copy.data(), copy.size(), "rb");
    ASSERT_NE (memory, nullptr);
    {
        SCOPED_TRACE ("a memory stream");
        checkReads (memory, bytes);
    }
    std::fclose (memory);
#endif
}

TEST (PositionalReads, WaveChunksAndFramesBeyondTheFirstReadAreFound)
{
    constexpr int frames = 5000;
    const auto values = sineSamples (frames, 2, 0.003);
    const auto data = pcmBytes (values, 16);
    const WavLoop loop { 100, 4000 };
    const WavChunk format ("fmt ", fmtBody (1, 2, 44100, 4, 16));
    const WavChunk sampler ("smpl", smplBody (64, { loop }));
    const WavChunk frameData ("data", data);

    struct Case
    {
        const char* what;
        std::vector<WavChunk> chunks;
    };
    // The three orders put the format, the loop and the frames in turn at a distance from the
    // start. The frames alone take 20000 bytes.
    const Case cases[] = {
        { "a long chunk before the format", { WavChunk ("JUNK", Bytes (6000, 0)), format, sampler, frameData } },
        { "the loop chunk after the frames", { format, frameData, sampler } },
        { "frames in and beyond the first read", { format, sampler, frameData } },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MWaveFile wave;
        ASSERT_TRUE (wave.open (folder.write ("chunks.wav", riffWave (c.chunks)), nullptr, 0));
        EXPECT_EQ (wave.getNumFrames(), frames);
        EXPECT_EQ (wave.getNumChannels(), 2);
        ASSERT_TRUE (wave.hasLoop());
        EXPECT_EQ (wave.getLoopStart(), 100);
        EXPECT_EQ (wave.getLoopEnd(), 4000);
        EXPECT_EQ (wave.getRootKey(), 64);

        // Reads from the beginning, from the middle and of just the last ten frames.
        for (const std::int64_t first : { 0, 1000, 4990 })
        {
            // The filler value would show up in the comparison if the read reported more frames
            // than it had written.
            std::vector<std::int16_t> got ((size_t) (frames - first) * 2, 0x5555);
            wave.seekToFrame (first);
            ASSERT_EQ (wave.readFramesInt16 (got.data(), frames - first), frames - first) << first;
            // A frame is two channels of two bytes, so frame 1000 begins at byte 4000 of the data.
            EXPECT_EQ (std::memcmp (got.data(), data.data() + first * 4, got.size() * 2), 0) << first;
        }
    }
}
