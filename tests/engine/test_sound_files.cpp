// WAV files and embedded records read through MSoundFile, with fixtures written
// by the tests: sample conversions, the chunk walk, hostile and truncated files,
// the open-file count and records written back out.
#include "platform/QspPaths.h"
#include "platform/QspPlatform.h"
#include "sound/MConversionScratch.h"
#include "sound/MEmbeddedSoundFile.h"
#include "sound/MWaveFile.h"
#include "support/RecordFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

using namespace qsptest;

namespace
{
// Writes a small WAV file or record, opens it and compares what it reports and reads with values
// worked out by hand. Most checks run as tables: a case struct holds the input and the expected
// result, and one parameterised test is run for each entry. Frames are usually fetched through
// readFrames, which seeks, reads and leaves guard values behind the requested range, so a read
// that writes too much is noticed. The number of open WAV files is shared by the whole process, so
// tests compare it with a value taken beforehand and not with zero.
constexpr std::int16_t untouched16 = 0x5A5A;
// Outside the range -1 to 1 that float reads deliver, so it cannot be mistaken for a sample.
constexpr float untouchedFloat = 123.0f;

/** Reads count frames from frame first; the vector holds exactly what the read
    wrote, plus guard values after the frames asked for. */
template <typename Value>
std::vector<Value> readFrames (MSoundFile& sound, std::int64_t first, std::int64_t count, std::int64_t& got,
                               Value guard, int guardValues = 64)
{
    // The buffer is sized by the sound's own channel count: 10 frames of stereo with 64 guards
    // make 84 values. With guardValues at 0 it ends exactly where the request ends.
    const auto channels = sound.getNumChannels();
    std::vector<Value> values ((std::size_t) (count * channels + guardValues), guard);
    // Each call seeks first, so its result does not depend on where an earlier read stopped.
    sound.seekToFrame (first);
    // The branch has to be chosen at compile time, because the two read functions take different
    // pointer types and the unused call would not compile.
    if constexpr (std::is_same_v<Value, float>)
        got = sound.readFramesFloat (values.data(), count);
    else
        got = sound.readFramesInt16 (values.data(), count);
    return values;
}

// The index counts values, not frames, so callers multiply by the channels. Passing 0 checks that
// nothing was written at all.
bool guardIntact (const auto& values, std::size_t from, auto guard)
{
    for (std::size_t i = from; i < values.size(); ++i)
        if (values[i] != guard)
            return false;
    return true;
}

// Gives null when the file does not open, so the caller has to check the result before using it.
std::unique_ptr<MWaveFile> openWave (const std::string& path)
{
    auto wave = std::make_unique<MWaveFile>();
    if (! wave->open (path, nullptr, 0))
        return nullptr;
    return wave;
}

// The tables calculate in double and are rounded once here. Steps of 16 and 24 bits fit a float
// exactly, which is why the tests can compare with equality and no tolerance.
std::vector<float> floats (std::initializer_list<double> values)
{
    std::vector<float> out;
    for (double value : values)
        out.push_back ((float) value);
    return out;
}

// One step of 16-bit data, with full scale at 1.0; the next constant is the same for 24-bit data.
constexpr double q16 = 1.0 / 32768.0;
constexpr double q24 = 1.0 / 8388608.0;

/** Names each instance of a table after its case. */
struct CaseName
{
    // A template, so one functor serves all the case types. GoogleTest puts the name into the
    // test's own name, so it has to be unique within its table and made of letters, digits or
    // underscores.
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& instance) const
    {
        return instance.param.name;
    }
};
} // namespace

/** Shows a table's case by its name in test listings and failures. */
template <typename Case>
    requires requires (const Case& c) { std::string (c.name); }
// GoogleTest finds this function through the namespace of the case type, so it has to stand beside
// those types and not in the unnamed namespace. The constraint keeps it away from types that have
// no name convertible to text.
void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

//==============================================================================
// Sample conversions: the stored values are written exactly by the fixture, the
// expectations are the conversion rules applied by hand.

struct ConversionCase
{
    const char* name;
    int bits;
    int channels;
    // Values in file order, with the channels interleaved and full scale at 1.0. The frame count
    // is their number divided by the channels.
    std::vector<float> stored;
    std::vector<std::int16_t> asInt16; // empty: 16-bit reading is not offered
    std::vector<float> asFloat;
};

class WaveConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P (WaveConversion, ReadsStoredValuesAsInt16AndFloat)
{
    const auto& c = GetParam();
    TempFolder folder;
    auto wave = openWave (folder.write ("c.wav", makeWav (WavSpec (c.bits, c.channels, c.stored))));
    ASSERT_NE (wave, nullptr);

    const auto frames = (std::int64_t) c.stored.size() / c.channels;
    EXPECT_EQ (wave->getNumFrames(), frames);
    EXPECT_EQ (wave->getNumChannels(), c.channels);
    // The sample format is the width in bytes: 16 bits give 2 and 24 bits give 3.
    EXPECT_EQ (wave->getSampleFormat(), c.bits / 8);

    std::int64_t got = -1;
    const auto asFloat = readFrames<float> (*wave, 0, frames, got, untouchedFloat);
    EXPECT_EQ (got, frames);
    for (std::size_t i = 0; i < c.asFloat.size(); ++i)
        EXPECT_EQ (asFloat[i], c.asFloat[i]) << "value " << i;
    EXPECT_TRUE (guardIntact (asFloat, c.asFloat.size(), untouchedFloat));

    const auto asInt16 = readFrames<std::int16_t> (*wave, 0, frames, got, untouched16);
    // A width without a 16-bit form must report 0 frames and leave the buffer untouched from its
    // first value on.
    if (c.asInt16.empty())
    {
        EXPECT_EQ (got, 0);
        EXPECT_TRUE (guardIntact (asInt16, 0, untouched16));
        return;
    }
    EXPECT_EQ (got, frames);
    for (std::size_t i = 0; i < c.asInt16.size(); ++i)
        EXPECT_EQ (asInt16[i], c.asInt16[i]) << "value " << i;
    EXPECT_TRUE (guardIntact (asInt16, c.asInt16.size(), untouched16));
}

// 8-bit data is unsigned around 128: byte 255 is 127/128, or 0.9921875, and becomes 127 x 256 =
// 32512. For 24 bits, the value is divided by 256 and the fraction dropped: 8388607 gives 32767,
// -257 gives -1, and -1 gives 0, not -1.
INSTANTIATE_TEST_SUITE_P (
    Widths, WaveConversion,
    ::testing::Values (
        // bytes 128, 0, 255
        ConversionCase { "8bitMono", 8, 1, floats ({ 0, -1, 127 / 128.0 }), { 0, -32768, 32512 }, floats ({ 0, -1, 0.9921875 }) },
        ConversionCase { "8bitStereo", 8, 2, floats ({ 0, -1, 127 / 128.0, 0 }), { 0, -32768, 32512, 0 },
                         floats ({ 0, -1, 0.9921875, 0 }) },
        ConversionCase { "16bitStereo", 16, 2, floats ({ -1, 32767 * q16, q16, -q16 }), { -32768, 32767, 1, -1 },
                         floats ({ -1, 32767 * q16, q16, -q16 }) },
        // 0x800000, -1, 0x7FFFFF, 256, -257: 16-bit values truncate toward zero
        ConversionCase { "24bitMono", 24, 1, floats ({ -1, -q24, 8388607 * q24, 256 * q24, -257 * q24 }),
                         { -32768, 0, 32767, 1, -1 }, floats ({ -1, -q24, 8388607 * q24, 256 * q24, -257 * q24 }) },
        ConversionCase { "24bitStereo", 24, 2, floats ({ -1, -q24, 255 * q24, -255 * q24 }), { -32768, 0, 0, 0 },
                         floats ({ -1, -q24, 255 * q24, -255 * q24 }) },
        ConversionCase { "32bitMono", 32, 1, floats ({ -1, 0.5, -0.25 }), {}, floats ({ -1, 0.5, -0.25 }) },
        ConversionCase { "32bitStereo", 32, 2, floats ({ 0.75, -1, 0, 0.5 }), {}, floats ({ 0.75, -1, 0, 0.5 }) }),
    CaseName());

//==============================================================================
// Float data and the extensible format: the same values as plain PCM of that width.

struct FormatCase
{
    const char* name;
    // The body of the format chunk is given as raw bytes, so a case can set tags and sizes that
    // the plain WAV fixture does not offer here.
    Bytes format;
    Bytes data;
    std::vector<std::int16_t> asInt16;
    std::vector<float> asFloat;
};

class WaveFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (WaveFormats, ReadTheirValues)
{
    const auto& c = GetParam();
    TempFolder folder;
    auto wave = openWave (folder.write ("f.wav", riffWave ({ WavChunk ("fmt ", c.format), WavChunk ("data", c.data) })));
    ASSERT_NE (wave, nullptr);
    // The case holds no channel count of its own, so the frames follow from the expected values
    // and the channels that the opened file reports.
    const auto frames = (std::int64_t) c.asFloat.size() / wave->getNumChannels();
    EXPECT_EQ (wave->getNumFrames(), frames);

    std::int64_t got = -1;
    const auto asFloat = readFrames<float> (*wave, 0, frames, got, untouchedFloat);
    EXPECT_EQ (got, frames);
    for (std::size_t i = 0; i < c.asFloat.size(); ++i)
        EXPECT_EQ (asFloat[i], c.asFloat[i]) << "value " << i;
    EXPECT_TRUE (guardIntact (asFloat, c.asFloat.size(), untouchedFloat));

    const auto asInt16 = readFrames<std::int16_t> (*wave, 0, frames, got, untouched16);
    EXPECT_EQ (got, frames);
    for (std::size_t i = 0; i < c.asInt16.size(); ++i)
        EXPECT_EQ (asInt16[i], c.asInt16[i]) << "value " << i;
    EXPECT_TRUE (guardIntact (asInt16, c.asInt16.size(), untouched16));
}

// Float data can be read as 16-bit too: 0.5 gives 16384 and -0.25 gives -8192. The 16-bit range is
// not symmetric, so a value of 2 ends at 32767 but -3 at -32768. Infinity is not treated as a very
// large value: it reads as 0, like NaN.
INSTANTIATE_TEST_SUITE_P (
    Tags, WaveFormats,
    ::testing::Values (
        // Floats beyond full scale are held at it, and values that are not finite are silence.
        FormatCase { "FloatStereo", fmtBody (3, 2, 48000, 8, 32), floatBytes (floats ({ 0.5, -1, 2, -3 })),
                     { 16384, -32768, 32767, -32768 }, floats ({ 0.5, -1, 1, -1 }) },
        FormatCase { "FloatNotFinite", fmtBody (3, 1, 48000, 4, 32), floatBytes ({ NAN, INFINITY, -0.25f }), { 0, 0, -8192 },
                     floats ({ 0, 0, -0.25 }) },
        FormatCase { "ExtensibleFloat", extensibleFmtBody (3, 1, 44100, 32, 32), floatBytes (floats ({ 0.25, -0.5 })),
                     { 8192, -16384 }, floats ({ 0.25, -0.5 }) },
        FormatCase { "Extensible16", extensibleFmtBody (1, 2, 44100, 16, 16), pcmBytes (floats ({ -1, q16, 0.5, 0 }), 16),
                     { -32768, 1, 16384, 0 }, floats ({ -1, q16, 0.5, 0 }) },
        // 20 valid bits in 24-bit containers read as 24-bit data.
        FormatCase { "Extensible24", extensibleFmtBody (1, 1, 96000, 24, 20), pcmBytes (floats ({ -1, 256 * q24, 0.5 }), 24),
                     { -32768, 1, 16384 }, floats ({ -1, 256 * q24, 0.5 }) }),
    CaseName());

TEST (WavePieces, LongRequestIsServedWholeAcrossScratchPieces)
{
    // 100,000 frames of 24-bit stereo are 600,000 bytes: more than two scratch pieces.
    constexpr int frames = 100000;
    std::vector<float> ramp;
    for (int i = 0; i < frames; ++i)
    {
        // The steps of 64 stay in range, as the last one is 99999 x 64 = 6399936 of 8388608. Each
        // frame has its own value and the right channel is the negative of the left, so a lost
        // frame or swapped channels would show.
        ramp.push_back ((float) (i * 64 * q24));
        ramp.push_back ((float) (-i * 64 * q24));
    }
    TempFolder folder;
    auto wave = openWave (folder.write ("long.wav", makeWav (WavSpec (24, 2, ramp))));
    ASSERT_NE (wave, nullptr);
    ASSERT_EQ (wave->getNumFrames(), frames);

    struct Range
    {
        std::int64_t first, count;
    };
    // The different starts make the piece edges fall on different frames; the last range ends
    // exactly with the data.
    for (const auto range : { Range { 0, frames }, Range { 44099, 44102 }, Range { 50000, 50000 } })
    {
        std::int64_t got = 0;
        const auto asFloat = readFrames<float> (*wave, range.first, range.count, got, untouchedFloat);
        ASSERT_EQ (got, range.count);
        const auto asInt16 = readFrames<std::int16_t> (*wave, range.first, range.count, got, untouched16);
        ASSERT_EQ (got, range.count);

        for (std::int64_t i = 0; i < range.count; ++i)
        {
            const auto frame = range.first + i;
            ASSERT_EQ (asFloat[(std::size_t) (2 * i)], (float) (frame * 64 * q24)) << frame;
            ASSERT_EQ (asFloat[(std::size_t) (2 * i + 1)], (float) (-frame * 64 * q24)) << frame;
            // Integer division drops the fraction toward zero, as the reader does: frame 5 is 320
            // / 256 = 1, and its negative is -1, not -2.
            ASSERT_EQ (asInt16[(std::size_t) (2 * i)], (std::int16_t) (frame * 64 / 256)) << frame;
            ASSERT_EQ (asInt16[(std::size_t) (2 * i + 1)], (std::int16_t) (-frame * 64 / 256)) << frame;
        }
        EXPECT_TRUE (guardIntact (asFloat, (std::size_t) (2 * range.count), untouchedFloat));
    }
}

TEST (WavePieces, EachThreadConvertsInItsOwnScratch)
{
    // The same thread gets the same buffer each time, so a second conversion on it overwrites the
    // result of the first.
    auto* mine = qsp::conversionScratch();
    EXPECT_EQ (qsp::conversionScratch(), mine);

    std::uint8_t* theirs = nullptr;
    // The pointer is only compared after the join, never read through, because the other thread
    // has ended by then.
    std::thread ([&] { theirs = qsp::conversionScratch(); }).join();
    EXPECT_NE (theirs, mine);

    // Two threads converting different files at once must each see their own data.
    TempFolder folder;
    // The files differ in width, channels and length, so a buffer shared between the threads would
    // mix bytes that cannot pass for each other.
    const auto pathA = folder.write ("a.wav", makeWav (WavSpec (24, 2, sineSamples (30000, 2, 0.01))));
    const auto pathB = folder.write ("b.wav", makeWav (WavSpec (8, 1, sineSamples (60000, 1, 0.003))));

    // Each thread counts into an int of its own, which is read only after the join, so no lock is
    // needed. A file that fails to open counts as a mismatch and does not pass silently.
    auto readRepeatedly = [] (const std::string& path, int& mismatches)
    {
        MWaveFile wave;
        if (! wave.open (path, nullptr, 0))
        {
            ++mismatches;
            return;
        }
        std::int64_t got = 0;
        const auto reference = readFrames<float> (wave, 0, wave.getNumFrames(), got, 0.0f);
        for (int pass = 0; pass < 20; ++pass)
            if (readFrames<float> (wave, 0, wave.getNumFrames(), got, 0.0f) != reference)
                ++mismatches;
    };
    int mismatchesA = 0, mismatchesB = 0;
    // std::thread copies its arguments; std::ref is what lets the lambda write to the counter out
    // here.
    std::thread a (readRepeatedly, pathA, std::ref (mismatchesA));
    std::thread b (readRepeatedly, pathB, std::ref (mismatchesB));
    a.join();
    b.join();
    EXPECT_EQ (mismatchesA, 0);
    EXPECT_EQ (mismatchesB, 0);
}

//==============================================================================
// The "smpl" chunk: root key and first loop.

struct SampleChunkCase
{
    const char* name;
    // Empty means the file is written without such a chunk.
    std::optional<WavChunk> smpl;
    bool hasSampleChunk;
    bool hasLoop;
    // Signed and wider than the 32 bits stored in the chunk, so negative loop points can be
    // expressed.
    std::int64_t loopStart, loopEnd;
    std::uint8_t rootKey;
};

class WaveSampleChunk : public ::testing::TestWithParam<SampleChunkCase>
{
};

TEST_P (WaveSampleChunk, ReportsRootKeyAndFirstLoop)
{
    const auto& c = GetParam();
    WavSpec wavSpec (16, 2, sineSamples (6000, 2, 0.01));
    if (c.smpl)
        wavSpec.extraChunks.push_back (*c.smpl);

    TempFolder folder;
    auto wave = openWave (folder.write ("s.wav", makeWav (wavSpec)));
    ASSERT_NE (wave, nullptr);
    EXPECT_EQ (wave->hasSampleChunk(), c.hasSampleChunk);
    EXPECT_EQ (wave->hasLoop(), c.hasLoop);
    EXPECT_EQ (wave->getLoopStart(), c.loopStart);
    EXPECT_EQ (wave->getLoopEnd(), c.loopEnd);
    EXPECT_EQ (wave->getRootKey(), c.rootKey);
    EXPECT_EQ (wave->getNumFrames(), 6000);
}

// The key keeps only its low byte: 0x1FF becomes 0xFF. Loop points are read as signed 32-bit
// numbers, so 0xFFFFFFFF gives -1 and still counts as a loop; a user of getLoopStart can meet
// negative values. A chunk with no usable loop still counts as a sample chunk and gives its key,
// but one of 20 bytes is too short even for its fixed part and is ignored.
INSTANTIATE_TEST_SUITE_P (
    Chunks, WaveSampleChunk,
    ::testing::Values (
        SampleChunkCase { "TwoLoopsKeepTheFirst", WavChunk { "smpl", smplBody (64, { { 1000, 2000 }, { 3000, 4000 } }) },
                          true, true, 1000, 2000, 64 },
        SampleChunkCase { "NoLoops", WavChunk { "smpl", smplBody (57, {}) }, true, false, 0, 0, 57 },
        SampleChunkCase { "NoChunk", std::nullopt, false, false, 0, 0, 0 },
        SampleChunkCase { "RootKeyIsTheLowByte", WavChunk { "smpl", smplBody (0x1FF, {}) }, true, false, 0, 0, 0xFF },
        SampleChunkCase { "LoopFramesAreSignExtended", WavChunk { "smpl", smplBody (60, { { 0xFFFFFFFFu, 0x80000000u } }) },
                          true, true, -1, -2147483648LL, 60 },
        // A loop count with no loop record behind it declares no usable loop.
        SampleChunkCase { "CountWithoutRecord", WavChunk { "smpl", smplBody (60, {}, 1) }, true, false, 0, 0, 60 },
        SampleChunkCase { "NegativeCount", WavChunk { "smpl", smplBody (60, {}, -1) }, true, false, 0, 0, 60 },
        SampleChunkCase { "TooShortIsIgnored", WavChunk { "smpl", Bytes (20, 0x3C) }, false, false, 0, 0, 0 }),
    CaseName());

//==============================================================================
// The chunk walk: pad bytes, skipped chunks, sizes that lie.

struct WalkCase
{
    const char* name;
    std::vector<WavChunk> chunks;
    // When set, this goes into the RIFF header in place of the real size.
    std::optional<std::uint32_t> riffSize;
    std::int64_t frames;      // frames found
    std::int32_t sampleRate;
    std::int32_t channels;
};

class WaveChunkWalk : public ::testing::TestWithParam<WalkCase>
{
};

namespace
{
// Shared by the builder of the data chunk and by the check of the frames read, so the two stay in
// step.
constexpr int walkFrames = 100;

WavChunk stereo16Format()
{
    return { "fmt ", fmtBody (1, 2, 48000, 4, 16) };
}

// The declared size changes only what the chunk header says; the 400 bytes of frames behind it
// stay the same.
WavChunk walkData (std::optional<std::uint32_t> declaredSize = std::nullopt)
{
    return { "data", pcmBytes (sineSamples (walkFrames, 2, 0.02), 16), declaredSize };
}

// The fill byte does not look like the sine of the data chunk, so frames taken from a filler would
// fail the comparison.
WavChunk filler (const char* id, std::size_t size, std::optional<std::uint32_t> declaredSize = std::nullopt)
{
    return { id, Bytes (size, 0xA7), declaredSize };
}

// An empty chunk is only its 8-byte header. The walk has to move past each header even when the
// size is 0, and must not give up after some number of chunks.
std::vector<WavChunk> manyEmptyChunks()
{
    std::vector<WavChunk> chunks { stereo16Format() };
    for (int i = 0; i < 5000; ++i)
        chunks.push_back (filler ("junk", 0));
    chunks.push_back (walkData());
    return chunks;
}

WavChunk cueChunk()
{
    // A cue body is a four-byte count followed by 24 bytes for each point, so two points make 52
    // bytes. The count is stored with its low byte first, which is why only body[0] is set.
    Bytes body (4 + 2 * 24, 0x11); // two cue points
    std::fill (body.begin(), body.begin() + 4, 0);
    body[0] = 2;
    return { "cue ", body };
}
} // namespace

TEST_P (WaveChunkWalk, FindsTheDataItCanReach)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto bytes = riffWave (c.chunks, c.riffSize);
    auto wave = openWave (folder.write ("w.wav", bytes));
    ASSERT_NE (wave, nullptr);
    EXPECT_EQ (wave->getNumFrames(), c.frames);
    EXPECT_EQ (wave->getSampleRate(), c.sampleRate);
    EXPECT_EQ (wave->getNumChannels(), c.channels);

    // The cases without data still open: the file is valid but has no frames, so there is nothing
    // to read.
    if (c.frames == 0)
        return;

    // The frames found are the ones written, wherever the walk found them.
    std::int64_t got = 0;
    const auto values = readFrames<std::int16_t> (*wave, 0, c.frames, got, untouched16);
    ASSERT_EQ (got, c.frames);
    const auto expected = pcmBytes (sineSamples (walkFrames, 2, 0.02), 16);
    // The expected value is put together from two bytes, low one first. The cast to unsigned keeps
    // negative samples comparable: -1 becomes 65535, the same as 0xFF | 0xFF << 8.
    for (std::int64_t i = 0; i < got * 2; ++i)
        ASSERT_EQ ((std::uint16_t) values[(std::size_t) i],
                   expected[(std::size_t) (2 * i)] | (expected[(std::size_t) (2 * i + 1)] << 8)) << i;
}

// A chunk with an odd size is followed by a pad byte, so 7 bytes take 8. Alignment 0 is worked out
// as 2 channels x 2 bytes = 4. The wrapping size 0xFFFFFFF8 plus the 8-byte header is exactly
// 2^32, which is 0 in 32 bits and would repeat the chunk for ever. In the last case, 4 + 24 + 12 =
// 40 bytes cover "WAVE", the format and the filler, and end just before the data chunk.
INSTANTIATE_TEST_SUITE_P (
    Chunks, WaveChunkWalk,
    ::testing::Values (
        WalkCase { "OddInstChunkIsPadded", { stereo16Format(), filler ("inst", 7), walkData() }, {}, walkFrames, 48000, 2 },
        WalkCase { "OddChunksOfAnyIdArePadded",
                   { filler ("LIST", 1), stereo16Format(), filler ("junk", 3), filler ("bext", 5), walkData() },
                   {}, walkFrames, 48000, 2 },
        WalkCase { "ZeroAlignmentIsComputed", { WavChunk ("fmt ", fmtBody (1, 2, 48000, 0, 16)), walkData() }, {}, walkFrames,
                   48000, 2 },
        WalkCase { "CueChunkIsSkipped", { stereo16Format(), cueChunk(), walkData() }, {}, walkFrames, 48000, 2 },
        WalkCase { "ThousandsOfEmptyChunks", manyEmptyChunks(), {}, walkFrames, 48000, 2 },
        // A RIFF size of 4 holds nothing but "WAVE": construction defaults.
        WalkCase { "RiffSizeFour", { stereo16Format(), walkData() }, 4u, 0, 44100, 2 },
        WalkCase { "NoDataChunk", { stereo16Format(), filler ("LIST", 10) }, {}, 0, 48000, 2 },
        // A data size beyond the file counts only the frames the file holds.
        WalkCase { "DataSizeLies", { stereo16Format(), walkData (0xFFFFFFF0u) }, 0xFFFFFFFFu, walkFrames, 48000, 2 },
        WalkCase { "DataSizeLiesOddly", { stereo16Format(), walkData (0x7FFFFFFFu) }, {}, walkFrames, 48000, 2 },
        // A chunk reaching past the end of the file ends the walk: no data found.
        WalkCase { "ChunkSizePastTheEnd", { stereo16Format(), filler ("LIST", 8, 0xFFFFFFFFu), walkData() }, 0xFFFFFFFFu,
                   0, 48000, 2 },
        // A size that would bring a 32-bit position back to the same chunk.
        WalkCase { "ChunkSizeWrapping", { stereo16Format(), filler ("LIST", 8, 0xFFFFFFF8u), walkData() }, 0xFFFFFFFFu,
                   0, 48000, 2 },
        // The walk ends at the RIFF size even when more chunks follow.
        WalkCase { "RiffSizeEndsTheWalk", { stereo16Format(), filler ("LIST", 4), walkData() }, 4 + 24 + 12, 0, 48000, 2 }),
    CaseName());

TEST (WaveReads, StopAtTheEndOfTheDataChunk)
{
    // Reading more frames than the sound has delivers its frames only, never the
    // bytes of a chunk that follows "data" (a sample's preload asks for a whole
    // buffer even when the sound is shorter).
    const WavSpec wavSpec (16, 2, sineSamples (10000, 2, 0.01));
    auto chunks = wavChunks (wavSpec);
    chunks.push_back (filler ("LIST", 500));
    TempFolder folder;
    auto wave = openWave (folder.write ("t.wav", riffWave (chunks)));
    ASSERT_NE (wave, nullptr);

    std::int64_t got = 0;
    // Room for 44100 frames, but only 10000 exist: the first 20000 values are written and the rest
    // must keep the guard.
    const auto asFloat = readFrames<float> (*wave, 0, 44100, got, untouchedFloat, 0);
    EXPECT_EQ (got, 10000);
    EXPECT_TRUE (guardIntact (asFloat, 20000, untouchedFloat));
    // The start lies ten frames before the end, so ten stereo frames, or 20 values, arrive out of
    // the 100 asked for.
    const auto asInt16 = readFrames<std::int16_t> (*wave, 9990, 100, got, untouched16, 0);
    EXPECT_EQ (got, 10);
    EXPECT_TRUE (guardIntact (asInt16, 20, untouched16));

    // A start past the end or before frame 0 gives no frames; it is not moved to the nearest valid
    // one.
    readFrames<std::int16_t> (*wave, 10001, 10, got, untouched16);
    EXPECT_EQ (got, 0);
    readFrames<float> (*wave, -5, 10, got, untouchedFloat);
    EXPECT_EQ (got, 0);
}

//==============================================================================
// Files that must not open.

struct RejectCase
{
    const char* name;
    Bytes file;
};

class WaveRejection : public ::testing::TestWithParam<RejectCase>
{
};

namespace
{
// The data chunk is a good one, so the format body is what makes the file fail.
Bytes withFormat (Bytes format)
{
    return riffWave ({ WavChunk ("fmt ", std::move (format)), walkData() });
}

// The two ids stand at bytes 0 and 8, with the RIFF size between them left as it was.
Bytes withHeader (const char* riff, const char* wave)
{
    auto bytes = riffWave ({ stereo16Format(), walkData() });
    std::copy (riff, riff + 4, bytes.begin());
    std::copy (wave, wave + 4, bytes.begin() + 8);
    return bytes;
}
} // namespace

TEST_P (WaveRejection, FailsCleanly)
{
    // The count is read before the attempt, so a handle left open by a failed open shows up as one
    // too many.
    const int countBefore = openWaveFileCount.load();
    TempFolder folder;
    MWaveFile wave;
    const auto path = folder.write ("r.wav", GetParam().file);
    EXPECT_FALSE (wave.open (path, nullptr, 0));
    EXPECT_FALSE (wave.isOpen());
    EXPECT_EQ (openWaveFileCount.load(), countBefore);

    // A failed file stays failed when the sample reopens it, and reads nothing.
    wave.reopen();
    EXPECT_FALSE (wave.isOpen());
    std::int16_t out[4] = { untouched16, untouched16, untouched16, untouched16 };
    // Reading from a sound that is not open must be harmless: it reports 0 frames and leaves the
    // buffer alone.
    EXPECT_EQ (wave.readFramesInt16 (out, 2), 0);
    EXPECT_EQ (out[0], untouched16);
    EXPECT_EQ (openWaveFileCount.load(), countBefore);
}

// A stated alignment has to match the format: 2 channels of 16 bits need 4, so both 2 and 6 are
// refused, while 0 is accepted in the walk table above. The extensible tag 0xFFFE needs the longer
// body with its sub-format. Data that comes before the format is refused, whereas a format with no
// data opens with 0 frames.
INSTANTIATE_TEST_SUITE_P (
    Files, WaveRejection,
    ::testing::Values (
        RejectCase { "Empty", {} },
        RejectCase { "ShortHeader", { 'R', 'I', 'F', 'F', 4, 0, 0 } },
        RejectCase { "NotRiff", withHeader ("RIFX", "WAVE") },
        RejectCase { "NotWave", withHeader ("RIFF", "AVI ") },
        RejectCase { "DoubleFloats", withFormat (fmtBody (3, 2, 44100, 16, 64)) },
        RejectCase { "SixteenBitFloats", withFormat (fmtBody (3, 2, 44100, 4, 16)) },
        RejectCase { "ExtensibleWithoutSubFormat", withFormat (fmtBody (0xFFFE, 2, 44100, 4, 16)) },
        RejectCase { "ExtensibleAdpcm", withFormat (extensibleFmtBody (2, 2, 44100, 16, 16)) },
        RejectCase { "ExtensibleForeignGuid", withFormat (extensibleFmtBody (1, 2, 44100, 16, 16, false)) },
        RejectCase { "ExtensibleThreeChannels", withFormat (extensibleFmtBody (1, 3, 44100, 16, 16)) },
        RejectCase { "ExtensibleDoubleFloats", withFormat (extensibleFmtBody (3, 2, 44100, 64, 64)) },
        RejectCase { "ThreeChannels", withFormat (fmtBody (1, 3, 44100, 6, 16)) },
        RejectCase { "ZeroChannels", withFormat (fmtBody (1, 0, 44100, 0, 16)) },
        RejectCase { "TwelveBits", withFormat (fmtBody (1, 2, 44100, 0, 12)) },
        RejectCase { "TwentyBits", withFormat (fmtBody (1, 1, 44100, 0, 20)) },
        RejectCase { "ZeroBits", withFormat (fmtBody (1, 1, 44100, 0, 0)) },
        RejectCase { "SixtyFourBits", withFormat (fmtBody (1, 1, 44100, 8, 64)) },
        RejectCase { "AlignmentTooSmall", withFormat (fmtBody (1, 2, 44100, 2, 16)) },
        RejectCase { "AlignmentTooLarge", withFormat (fmtBody (1, 2, 44100, 6, 16)) },
        RejectCase { "ZeroSampleRate", withFormat (fmtBody (1, 2, 0, 4, 16)) },
        RejectCase { "FormatTooShort", withFormat (Bytes (14, 1)) },
        RejectCase { "DataBeforeFormat", riffWave ({ walkData(), stereo16Format() }) },
        RejectCase { "DataWithoutFormat", riffWave ({ walkData() }) }),
    CaseName());

// The path has a folder that exists but no such file in it.
TEST (WaveRejection, MissingFileFails)
{
    TempFolder folder;
    MWaveFile wave;
    EXPECT_FALSE (wave.open (folder.pathOf ("absent.wav"), nullptr, 0));
    EXPECT_FALSE (wave.isOpen());
}

//==============================================================================
// Truncated files: every prefix of a small file opens or fails cleanly, never
// counts frames it does not hold, and delivers only the frames it was written with.

struct TruncationCase
{
    const char* name;
    int bits;
    int channels;
};

class WaveTruncation : public ::testing::TestWithParam<TruncationCase>
{
};

TEST_P (WaveTruncation, EveryPrefixOpensOrFailsCleanly)
{
    const auto& c = GetParam();
    // Kept very small, because the test writes and opens the file once for each of its possible
    // lengths.
    constexpr int frames = 24;
    WavSpec wavSpec (c.bits, c.channels, sineSamples (frames, c.channels, 0.05, 0.9f));
    wavSpec.unityNote = 62;
    wavSpec.loops = { { 3, 20 }, { 5, 6 } };
    // An odd-sized chunk adds a pad byte, so that some of the prefixes end around it.
    wavSpec.extraChunks = { filler ("inst", 7) };
    auto chunks = wavChunks (wavSpec);
    chunks.push_back (filler ("LIST", 9));
    const auto whole = riffWave (chunks);

    TempFolder folder;
    std::vector<float> reference;
    {
        auto wave = openWave (folder.write ("whole.wav", whole));
        ASSERT_NE (wave, nullptr);
        std::int64_t got = 0;
        // What the whole file gives is the measure for each prefix: a shorter file may deliver
        // fewer frames, but not different ones.
        reference = readFrames<float> (*wave, 0, frames, got, 0.0f, 0);
        ASSERT_EQ (got, frames);
    }

    // Taken only after the block above has closed the whole file; otherwise that handle would be
    // counted in and the final comparison would fail.
    const int countBefore = openWaveFileCount.load();
    // 4 bytes for 16-bit stereo, 3 for 24-bit mono and 2 for 8-bit stereo.
    const std::int64_t frameBytes = c.channels * c.bits / 8;
    // Both ends are included: length 0 is an empty file, and the last pass is the complete one.
    for (std::size_t length = 0; length <= whole.size(); ++length)
    {
        SCOPED_TRACE (length);
        // Created anew in each pass, so its destructor has closed the file before the next prefix
        // is written to the same path.
        MWaveFile wave;
        const auto path = folder.write ("prefix.wav", Bytes (whole.begin(), whole.begin() + (std::ptrdiff_t) length));
        // Failing is a valid outcome for a short prefix, as long as nothing stays open.
        if (! wave.open (path, nullptr, 0))
        {
            EXPECT_FALSE (wave.isOpen());
            continue;
        }

        const auto found = wave.getNumFrames();
        ASSERT_GE (found, 0);
        ASSERT_LE (found, frames);
        // The frames found cannot take more bytes than the file has, whatever size its headers
        // declare.
        ASSERT_LE (found * frameBytes, (std::int64_t) length);

        std::int64_t got = 0;
        const auto asFloat = readFrames<float> (wave, 0, found, got, untouchedFloat);
        ASSERT_EQ (got, found);
        for (std::int64_t i = 0; i < got * c.channels; ++i)
            ASSERT_EQ (asFloat[(std::size_t) i], reference[(std::size_t) i]) << i;
        ASSERT_TRUE (guardIntact (asFloat, (std::size_t) (found * c.channels), untouchedFloat));

        const auto asInt16 = readFrames<std::int16_t> (wave, 0, found, got, untouched16);
        ASSERT_LE (got, found);
        ASSERT_TRUE (guardIntact (asInt16, (std::size_t) (found * c.channels), untouched16));

        // The prefix has not changed on disk, so reopening has to find the same number of frames.
        wave.close();
        wave.reopen();
        EXPECT_EQ (wave.getNumFrames(), found);
    }
    EXPECT_EQ (openWaveFileCount.load(), countBefore);
}

INSTANTIATE_TEST_SUITE_P (Files, WaveTruncation,
                          ::testing::Values (TruncationCase { "Stereo16", 16, 2 }, TruncationCase { "Mono24", 24, 1 },
                                             TruncationCase { "Stereo8", 8, 2 }),
                          CaseName());

//==============================================================================
// Open, reopen, close and the process-wide count of open WAV files.

TEST (WaveOpenCount, FollowsEveryOpenAndClose)
{
    TempFolder folder;
    const auto path = folder.write ("n.wav", makeWav (WavSpec (16, 2, sineSamples (500, 2, 0.01))));
    // Other tests in the same process may have left their mark on the counter, so the checks below
    // use differences.
    const int base = openWaveFileCount.load();
    {
        MWaveFile wave;
        ASSERT_TRUE (wave.open (path, nullptr, 0));
        EXPECT_EQ (openWaveFileCount.load(), base + 1);

        wave.reopen(); // already open: nothing happens
        EXPECT_EQ (openWaveFileCount.load(), base + 1);

        ASSERT_TRUE (wave.open (path, nullptr, 0)); // opening again keeps one handle
        EXPECT_EQ (openWaveFileCount.load(), base + 1);

        wave.close();
        // The second call finds the file already closed and must not lower the count again.
        wave.close();
        EXPECT_FALSE (wave.isOpen());
        EXPECT_EQ (openWaveFileCount.load(), base);
        EXPECT_EQ (wave.getNumFrames(), 500); // a closed file keeps what it learnt

        wave.reopen();
        EXPECT_TRUE (wave.isOpen());
        EXPECT_EQ (openWaveFileCount.load(), base + 1);
    }
    EXPECT_EQ (openWaveFileCount.load(), base); // destruction closes
}

TEST (WaveOpenCount, ReopenReadsFromTheFirstFrame)
{
    TempFolder folder;
    const auto samples = sineSamples (300, 1, 0.01);
    auto wave = openWave (folder.write ("f.wav", makeWav (WavSpec (16, 1, samples))));
    ASSERT_NE (wave, nullptr);
    // There was no seek or read before this, so the position checked below comes from the reopen
    // alone.
    wave->close();
    wave->reopen();

    // A fresh open stands at frame 0 even before any seek.
    std::vector<float> out (300);
    ASSERT_EQ (wave->readFramesFloat (out.data(), 300), 300);
    // Storing the sine in 16 bits can move a value by up to one step, so this comparison allows
    // that much.
    EXPECT_NEAR (out[100], samples[100], 1.0 / 32768);
}

struct ReplacementCase
{
    const char* name;
    std::optional<WavSpec> replacement; // none: the file stays as it was
    bool reopens;
};

class WaveReplacedOnDisk : public ::testing::TestWithParam<ReplacementCase>
{
};

TEST_P (WaveReplacedOnDisk, ReopenKeepsTheFrameLayout)
{
    // Buffers were sized for the first layout: a file rewritten as another layout
    // between batches must not reopen, or a refill would overrun them; a file
    // rewritten in the same layout holds another sound, whose frames must not
    // continue this one.
    TempFolder folder;
    const auto path = folder.write ("x.wav", makeWav (WavSpec (16, 2, sineSamples (400, 2, 0.01))));
    MWaveFile wave;
    ASSERT_TRUE (wave.open (path, nullptr, 0));
    wave.close();

    // Taken after the close, so a reopen that succeeds adds exactly one and a refused one adds
    // nothing.
    const int base = openWaveFileCount.load();
    if (GetParam().replacement)
        folder.write ("x.wav", makeWav (*GetParam().replacement));
    wave.reopen();
    EXPECT_EQ (wave.isOpen(), GetParam().reopens);
    EXPECT_EQ (openWaveFileCount.load(), base + (GetParam().reopens ? 1 : 0));
    // A refused reopen keeps the layout of the first file, even if the new one is mono or wider.
    EXPECT_EQ (wave.getNumChannels(), 2);
    EXPECT_EQ (wave.getSampleFormat(), 2);
}

// A match in channels, width and length is not enough: the fourth file differs only in its sine
// and is refused as well. The last case shows that a file left alone does reopen, so the refusals
// come from the replacement.
INSTANTIATE_TEST_SUITE_P (
    Files, WaveReplacedOnDisk,
    ::testing::Values (
        ReplacementCase { "Mono", WavSpec (16, 1, sineSamples (800, 1, 0.01)), false },
        ReplacementCase { "Wider", WavSpec (24, 2, sineSamples (400, 2, 0.01)), false },
        ReplacementCase { "SameLayoutLonger", WavSpec (16, 2, sineSamples (900, 2, 0.01)), false },
        ReplacementCase { "SameLayoutAndLength", WavSpec (16, 2, sineSamples (400, 2, 0.03)), false },
        ReplacementCase { "Untouched", std::nullopt, true }),
    CaseName());

//==============================================================================
// Embedded records inside an instrument file's stream.

namespace
{
/** A stream holding some bytes of an instrument file, then the record, then
    the start of whatever follows it. */
struct RecordStream
{
    // The offset is neither zero nor even. Code that started at the beginning of the stream, or
    // rounded the offset, would meet the 0xEE bytes instead of the record's header.
    static constexpr std::int64_t recordOffset = 37;

    // The bytes after the record look like the rest of an instrument file. A read that runs past
    // the record would return them, and with 0 of them the stream ends with the record.
    explicit RecordStream (const Bytes& record, std::size_t bytesAfter = 64)
    {
        Bytes bytes ((std::size_t) recordOffset, 0xEE);
        bytes.insert (bytes.end(), record.begin(), record.end());
        bytes.insert (bytes.end(), bytesAfter, 0x77);
        file = std::tmpfile();
        std::fwrite (bytes.data(), 1, bytes.size(), file);
        // Reads by position can bypass the stream's own buffer, so the bytes have to be in the
        // file before a sound opens it.
        std::fflush (file);
    }
    // The stream is closed here and not by the sound, so a sound that still reads from it must not
    // outlive this object. The tests declare the stream first, which destroys it last.
    ~RecordStream() { std::fclose (file); }

    std::FILE* file;
};

// Each value is a whole number of 16-bit steps, so the integer and the float record hold the same
// values exactly. The first is -1, and each next one is 977 steps higher, wrapping at the top;
// neighbours always differ, so a shifted read is noticed.
std::vector<float> recordValues (int frames, int channels)
{
    std::vector<float> values;
    for (int i = 0; i < frames * channels; ++i)
        values.push_back ((float) ((i * 977 % 65536 - 32768) * q16));
    return values;
}
} // namespace

struct RecordCase
{
    const char* name;
    // The format is the number of bytes in a value: 2 for 16-bit integers and 4 for floats.
    std::int32_t format;
    std::int32_t channels;
};

class EmbeddedRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P (EmbeddedRecord, OpensAndReadsItsFrames)
{
    const auto& c = GetParam();
    constexpr int frames = 700;
    const auto values = recordValues (frames, c.channels);
    RecordStream stream (embeddedRecord (c.format, 22050, c.channels, frames,
                                         c.format == 2 ? pcmBytes (values, 16) : floatBytes (values)));
    const int waveCount = openWaveFileCount.load();

    MEmbeddedSoundFile sound;
    ASSERT_TRUE (sound.open ("ignored", stream.file, RecordStream::recordOffset));
    EXPECT_TRUE (sound.isOpen());
    EXPECT_EQ (sound.getSampleRate(), 22050);
    EXPECT_EQ (sound.getNumChannels(), c.channels);
    EXPECT_EQ (sound.getNumFrames(), frames);
    EXPECT_EQ (sound.getSampleFormat(), c.format);
    // The header takes 24 bytes and the frames follow it directly: 700 frames of stereo floats
    // make 24 + 5600 = 5624.
    EXPECT_EQ (sound.getStorageSize(), 24 + frames * c.channels * (c.format == 4 ? 4 : 2));
    EXPECT_FALSE (sound.hasSampleChunk() || sound.hasLoop());
    EXPECT_EQ (sound.getRootKey(), 0);
    // A record has no file of its own, so opening it does not change the count of open WAV files.
    EXPECT_EQ (openWaveFileCount.load(), waveCount);

    sound.close(); // the stream belongs to the instrument: nothing closes
    sound.reopen();
    EXPECT_TRUE (sound.isOpen());

    // A range from the middle, so that both its start and its end have to be worked out from the
    // header, the channels and the value width.
    constexpr std::int64_t first = 123, count = 400;
    std::int64_t got = 0;
    const auto asFloat = readFrames<float> (sound, first, count, got, untouchedFloat);
    ASSERT_EQ (got, count);
    for (std::int64_t i = 0; i < count * c.channels; ++i)
        ASSERT_EQ (asFloat[(std::size_t) i], values[(std::size_t) (first * c.channels + i)]) << i;
    EXPECT_TRUE (guardIntact (asFloat, (std::size_t) (count * c.channels), untouchedFloat));

    const auto asInt16 = readFrames<std::int16_t> (sound, first, count, got, untouched16);
    // A float record has no 16-bit reading: it reports 0 frames and writes nothing. The float WAV
    // files above do offer it.
    if (c.format == 4)
    {
        EXPECT_EQ (got, 0);
        EXPECT_TRUE (guardIntact (asInt16, 0, untouched16));
        return;
    }
    ASSERT_EQ (got, count);
    // The values are whole steps divided by 32768, so multiplying and rounding gives back the
    // integer that was stored.
    for (std::int64_t i = 0; i < count * c.channels; ++i)
        ASSERT_EQ (asInt16[(std::size_t) i], (std::int16_t) std::lround (values[(std::size_t) (first * c.channels + i)] * 32768))
            << i;
}

TEST_P (EmbeddedRecord, ReadsStopAtTheRecordEnd)
{
    const auto& c = GetParam();
    constexpr int frames = 50;
    const auto values = recordValues (frames, c.channels);
    RecordStream stream (embeddedRecord (c.format, 44100, c.channels, frames,
                                         c.format == 2 ? pcmBytes (values, 16) : floatBytes (values)));
    MEmbeddedSoundFile sound;
    ASSERT_TRUE (sound.open ({}, stream.file, RecordStream::recordOffset));

    std::int64_t got = 0;
    // Only frames 40 to 49 are left of the 50. The remaining request would run into the bytes
    // after the record, which must not be delivered.
    const auto asFloat = readFrames<float> (sound, 40, 44100, got, untouchedFloat, 0);
    EXPECT_EQ (got, 10);
    EXPECT_TRUE (guardIntact (asFloat, (std::size_t) (10 * c.channels), untouchedFloat));
}

TEST (EmbeddedRecordValues, StoredFloatsReadWithinFullScale)
{
    // Found by fuzzing: a float record of arbitrary bytes played as infinite output.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> stored { 0.5f, -1.0f, 1.0f, 3.0f, -2.5f, 1.0e38f, std::nanf (""), inf, -inf, -0.25f };
    // Finite values are held at full scale, even 1.0e38, but infinities and NaN become silence.
    // The test for being finite therefore has to come before the limit, or infinity would end up
    // at 1.
    const std::vector<float> expected { 0.5f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -0.25f };
    RecordStream stream (embeddedRecord (4, 44100, 2, 5, floatBytes (stored)));
    MEmbeddedSoundFile sound;
    ASSERT_TRUE (sound.open ({}, stream.file, RecordStream::recordOffset));

    std::int64_t got = 0;
    const auto values = readFrames<float> (sound, 0, 5, got, untouchedFloat);
    ASSERT_EQ (got, 5);
    EXPECT_EQ (std::vector<float> (values.begin(), values.begin() + 10), expected);
    EXPECT_TRUE (guardIntact (values, 10, untouchedFloat));
}

INSTANTIATE_TEST_SUITE_P (Formats, EmbeddedRecord,
                          ::testing::Values (RecordCase { "Int16Mono", 2, 1 }, RecordCase { "Int16Stereo", 2, 2 },
                                             RecordCase { "FloatMono", 4, 1 }, RecordCase { "FloatStereo", 4, 2 }),
                          CaseName());

struct BadRecordCase
{
    const char* name;
    // The header fields and the body are written as given, even where they contradict each other.
    Bytes record;
};

class EmbeddedRejection : public ::testing::TestWithParam<BadRecordCase>
{
};

TEST_P (EmbeddedRejection, FailsToOpen)
{
    RecordStream stream (GetParam().record);
    MEmbeddedSoundFile sound;
    EXPECT_FALSE (sound.open ({}, stream.file, RecordStream::recordOffset));
    EXPECT_FALSE (sound.isOpen());
    float out[2] = { untouchedFloat, untouchedFloat };
    // After a failed open, the sound reads nothing, although the stream itself is still open.
    EXPECT_EQ (sound.readFramesFloat (out, 1), 0);
    EXPECT_EQ (out[0], untouchedFloat);
}

// 25 stereo frames of 16 bits need 100 bytes, but only 16 + 64 = 80 follow the header. In the last
// case, the frame count is 2^62 + 1; times 8 bytes, it wraps in 64 bits to just 8, which would
// pass as a tiny record if the size were multiplied out before the check.
INSTANTIATE_TEST_SUITE_P (
    Records, EmbeddedRejection,
    ::testing::Values (
        BadRecordCase { "Format3", embeddedRecord (3, 44100, 2, 4, Bytes (32)) },
        BadRecordCase { "Format0", embeddedRecord (0, 44100, 2, 4, Bytes (32)) },
        BadRecordCase { "ZeroChannels", embeddedRecord (2, 44100, 0, 4, Bytes (32)) },
        BadRecordCase { "ThreeChannels", embeddedRecord (2, 44100, 3, 4, Bytes (48)) },
        BadRecordCase { "NegativeChannels", embeddedRecord (4, 44100, -1, 4, Bytes (32)) },
        BadRecordCase { "ZeroSampleRate", embeddedRecord (2, 0, 2, 4, Bytes (16)) },
        BadRecordCase { "NegativeFrames", embeddedRecord (2, 44100, 2, -1, Bytes (16)) },
        // The stream holds the record's 16 bytes and the 64 bytes that follow it.
        BadRecordCase { "MoreFramesThanTheStreamHolds", embeddedRecord (2, 44100, 2, 25, Bytes (16)) },
        BadRecordCase { "FramesThatOverflowTheSize", embeddedRecord (4, 44100, 2, 0x4000000000000001LL, Bytes (16)) }),
    CaseName());

TEST (EmbeddedRejection, NullStreamTruncatedHeaderOrNegativeOffsetFails)
{
    MEmbeddedSoundFile sound;
    EXPECT_FALSE (sound.open ({}, nullptr, 0));
    // A record of 0 frames with nothing behind it is its header alone, so the header ends exactly
    // at the end of the stream. One byte further on, the header is a byte short and the open
    // fails.
    RecordStream truncated (embeddedRecord (2, 44100, 1, 0, {}), 0);
    EXPECT_TRUE (sound.open ({}, truncated.file, RecordStream::recordOffset)); // a whole, empty record
    EXPECT_FALSE (sound.open ({}, truncated.file, RecordStream::recordOffset + 1));
    RecordStream stream (embeddedRecord (2, 44100, 1, 4, Bytes (8)));
    EXPECT_FALSE (sound.open ({}, stream.file, -1));
    // The same object opens again after a failure, so a failed attempt leaves nothing behind that
    // blocks the next one.
    EXPECT_TRUE (sound.open ({}, stream.file, RecordStream::recordOffset));
}

TEST (EmbeddedRecordOffsets, RecordBeyondFourGigabytesIsAddressed)
{
    // Instrument files can outgrow 32-bit offsets: a sparse file puts the record
    // past 4 GiB without writing the bytes before it.
    TempFolder folder;
    const auto path = folder.pathOf ("large.qse");
    // 5 GiB plus 3 bytes. Cut to 32 bits, this would be 1 GiB plus 3, which lies in the empty part
    // of the file and holds no valid header.
    constexpr std::int64_t offset = (std::int64_t { 5 } << 30) + 3;
    const auto values = recordValues (16, 2);
    const auto record = embeddedRecord (4, 48000, 2, 16, floatBytes (values));

    std::FILE* file = qsp::openFileUtf8 (path, "w+b");
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (qsp::seekFile (file, offset));
    ASSERT_EQ (std::fwrite (record.data(), 1, record.size(), file), record.size());
    // The size and the reads below depend on the file itself, so the record must not stay in the
    // stream's buffer.
    std::fflush (file);
    EXPECT_EQ (qsp::fileSize (file), offset + (std::int64_t) record.size());

    // Sounds read by position: the stream stays where its writer left it.
    const auto written = qsp::tellFile (file);
    MEmbeddedSoundFile sound;
    ASSERT_TRUE (sound.open ({}, file, offset));
    std::int64_t got = 0;
    const auto asFloat = readFrames<float> (sound, 8, 8, got, untouchedFloat);
    ASSERT_EQ (got, 8);
    // Frame 8 of a stereo record begins at value 16, and the eight frames read end at value 31.
    EXPECT_EQ (asFloat[0], values[16]);
    EXPECT_EQ (asFloat[15], values[31]);
    EXPECT_EQ (qsp::tellFile (file), written);
    std::fclose (file);
}

//==============================================================================
// Records written from a sound: read back through MEmbeddedSoundFile they give
// what the sound gave.

struct WriteRecordCase
{
    const char* name;
    // The width of the WAV file that is read; format below is the value size in bytes of the
    // record written from it.
    int bits;
    int channels;
    std::int32_t format;
};

class WriteRecord : public ::testing::TestWithParam<WriteRecordCase>
{
};

TEST_P (WriteRecord, RoundTripsThroughAnEmbeddedRecord)
{
    const auto& c = GetParam();
    constexpr int frames = 20000; // more than one piece of the writer
    TempFolder folder;
    const auto path = folder.write ("src.wav", makeWav (WavSpec (c.bits, c.channels, sineSamples (frames, c.channels, 0.013, 0.8f), 32000)));
    MWaveFile wave;
    ASSERT_TRUE (wave.open (path, nullptr, 0));
    // Closed on purpose: writeRecord has to open the file by itself and put it back into the state
    // it found.
    wave.close();
    const int base = openWaveFileCount.load();

    std::FILE* out = std::tmpfile();
    wave.writeRecord (out, c.format);
    EXPECT_FALSE (wave.isOpen()); // closed on entry, closed again
    EXPECT_EQ (openWaveFileCount.load(), base);
    // For 16-bit stereo this is 24 + 20000 x 2 x 2 = 80024 bytes, so a lost or repeated piece
    // changes the size.
    EXPECT_EQ (qsp::fileSize (out), 24 + (std::int64_t) frames * c.channels * (c.format == 4 ? 4 : 2));

    MEmbeddedSoundFile record;
    ASSERT_TRUE (record.open ({}, out, 0));
    EXPECT_EQ (record.getSampleRate(), 32000);
    EXPECT_EQ (record.getNumChannels(), c.channels);
    EXPECT_EQ (record.getNumFrames(), frames);
    EXPECT_EQ (record.getSampleFormat(), c.format);

    // The source was left closed and has to be open again before its frames can be compared.
    wave.reopen();
    std::int64_t got = 0;
    const auto fromWave = readFrames<float> (wave, 0, frames, got, 0.0f);
    const auto fromRecord = readFrames<float> (record, 0, frames, got, 0.0f);
    EXPECT_EQ (got, frames);
    // A float record holds the wave's values unchanged. An integer record drops what is below one
    // 16-bit step, toward zero: a value of -1.5 steps comes back as -1 step.
    if (c.format == 4)
        EXPECT_EQ (fromRecord, fromWave);
    else
        for (std::size_t i = 0; i < fromWave.size(); ++i)
            ASSERT_EQ (fromRecord[i], std::trunc (fromWave[i] * 32768) / 32768) << i; // 16-bit form of the wave
    std::fclose (out);
}

INSTANTIATE_TEST_SUITE_P (Formats, WriteRecord,
                          ::testing::Values (WriteRecordCase { "Stereo16AsInt16", 16, 2, 2 },
                                             WriteRecordCase { "Stereo16AsFloat", 16, 2, 4 },
                                             WriteRecordCase { "Mono8AsInt16", 8, 1, 2 },
                                             WriteRecordCase { "Stereo24AsInt16", 24, 2, 2 },
                                             WriteRecordCase { "Mono24AsFloat", 24, 1, 4 }),
                          CaseName());

TEST (WriteRecordEdges, HeaderDescribesTheFileEvenWhenNeverOpened)
{
    // The first open happens inside writeRecord: the header must carry the file's
    // format and length, not the construction defaults.
    TempFolder folder;
    const auto path = folder.pathOf ("late.wav");
    MWaveFile wave;
    ASSERT_FALSE (wave.open (path, nullptr, 0)); // stores the path
    // The file appears only after the failed open, so its format is still unknown to the sound
    // when writeRecord begins.
    folder.write ("late.wav", makeWav (WavSpec (16, 1, sineSamples (300, 1, 0.1), 8000)));

    std::FILE* out = std::tmpfile();
    wave.writeRecord (out, 2);
    MEmbeddedSoundFile record;
    ASSERT_TRUE (record.open ({}, out, 0));
    // 8000 Hz and one channel both differ from the 44100 Hz and two channels that a sound has by
    // default, so a header written too early would show.
    EXPECT_EQ (record.getSampleRate(), 8000);
    EXPECT_EQ (record.getNumChannels(), 1);
    EXPECT_EQ (record.getNumFrames(), 300);
    EXPECT_EQ (qsp::fileSize (out), 24 + 300 * 2);
    std::fclose (out);
}

struct HeaderOnlyCase
{
    const char* name;
    // Whether the file is there by the time the record is written; it is missing at the first open
    // in both cases.
    bool fileExists;
    std::int32_t format;
};

class WriteRecordHeaderOnly : public ::testing::TestWithParam<HeaderOnlyCase>
{
};

TEST_P (WriteRecordHeaderOnly, WritesJustTheHeader)
{
    TempFolder folder;
    const auto path = folder.pathOf ("h.wav");
    MWaveFile wave;
    // The open fails but the path is kept, and writeRecord uses it later.
    EXPECT_FALSE (wave.open (path, nullptr, 0));
    if (GetParam().fileExists)
        folder.write ("h.wav", makeWav (WavSpec (16, 2, sineSamples (100, 2, 0.1))));

    std::FILE* out = std::tmpfile();
    wave.writeRecord (out, GetParam().format);
    // Only the 24 bytes of the header are written, once because there is no file to read and once
    // because 3 is not a format that frames can be written in.
    EXPECT_EQ (qsp::fileSize (out), 24);
    EXPECT_FALSE (wave.isOpen());
    std::fclose (out);
}

INSTANTIATE_TEST_SUITE_P (Cases, WriteRecordHeaderOnly,
                          ::testing::Values (HeaderOnlyCase { "MissingFile", false, 2 },
                                             HeaderOnlyCase { "OtherFormat", true, 3 }),
                          CaseName());

TEST (WriteRecordEdges, ThirtyTwoBitWaveAsInt16KeepsTheRecordSize)
{
    // 32-bit data has no 16-bit form: the frames are written as silence so the
    // record still spans the size its header states.
    TempFolder folder;
    MWaveFile wave;
    ASSERT_TRUE (wave.open (folder.write ("w32.wav", makeWav (WavSpec (32, 2, sineSamples (100, 2, 0.1)))),
                            nullptr, 0));
    std::FILE* out = std::tmpfile();
    wave.writeRecord (out, 2);
    EXPECT_TRUE (wave.isOpen()); // open on entry, left open
    // 100 frames x 2 channels x 2 bytes after the header make 424 bytes. Leaving the frames out
    // would shift whatever is written after the record away from where a reader looks for it.
    EXPECT_EQ (qsp::fileSize (out), 24 + 100 * 2 * 2);
    std::fclose (out);
}

//==============================================================================
// File names: the text after the last separator of the stored path.

struct FileNameCase
{
    const char* path;
    qsp::PathStyle style;
    // Empty means the path has no separator. That differs from an empty text, which is the result
    // for a path that ends with one.
    std::optional<std::string> name;
};

// The name here is the expected result and may be missing, so the general printer above does not
// accept this type; the path and its style describe the case instead.
void PrintTo (const FileNameCase& c, std::ostream* out)
{
    *out << c.path << (c.style == qsp::PathStyle::windows ? " (Windows)" : " (POSIX)");
}

class SoundFileName : public ::testing::TestWithParam<FileNameCase>
{
};

TEST_P (SoundFileName, IsTheTextAfterTheLastSeparator)
{
    EXPECT_EQ (qsp::textAfterLastSeparator (GetParam().path, GetParam().style), GetParam().name);
}

// In the Windows style, only the backslash separates, so "C:\Samples/Piano/C4.wav" gives all that
// follows the one backslash. In the POSIX style, both characters separate, and the later of the
// two counts: "lib\Piano/C4.wav" gives "C4.wav".
INSTANTIATE_TEST_SUITE_P (
    Paths, SoundFileName,
    ::testing::Values (
        FileNameCase { "C:\\Samples\\Piano\\C4.wav", qsp::PathStyle::windows, "C4.wav" },
        FileNameCase { "C:\\Samples/Piano/C4.wav", qsp::PathStyle::windows, "Samples/Piano/C4.wav" },
        FileNameCase { "Samples/Piano/C4.wav", qsp::PathStyle::windows, std::nullopt },
        FileNameCase { "C4.wav", qsp::PathStyle::windows, std::nullopt },
        FileNameCase { "Samples\\", qsp::PathStyle::windows, "" },
        FileNameCase { "/home/user/Piano/C4.wav", qsp::PathStyle::posix, "C4.wav" },
        FileNameCase { "Piano\\C4.wav", qsp::PathStyle::posix, "C4.wav" },
        FileNameCase { "/home/user/lib\\Piano\\C4.wav", qsp::PathStyle::posix, "C4.wav" },
        FileNameCase { "lib\\Piano/C4.wav", qsp::PathStyle::posix, "C4.wav" },
        FileNameCase { "C4.wav", qsp::PathStyle::posix, std::nullopt }));

TEST (SoundFileName, SoundsKeepTheNameOfTheirLastPathWithSeparator)
{
    MWaveFile wave;
    // The result of open is not needed: the name is taken from the path even when no such file
    // exists.
    wave.open ("no-separator.wav", nullptr, 0);
    EXPECT_EQ (wave.getFileName(), ""); // no separator: the name stays empty

    // The path is built with the separator of the platform the test runs on, since the sound uses
    // the native style.
    const char separator = qsp::separatorOf (qsp::nativePathStyle());
    const std::string inFolder = std::string ("absent") + separator + "folder" + separator + "Flute C5.wav";
    wave.open (inFolder, nullptr, 0);
    EXPECT_EQ (wave.getPath(), inFolder);
    EXPECT_EQ (wave.getFileName(), "Flute C5.wav");

    // A path without a separator gives no name, and the earlier one is kept, not cleared. The
    // stored name can therefore belong to an older path.
    wave.open ("other.wav", nullptr, 0);
    EXPECT_EQ (wave.getFileName(), "Flute C5.wav"); // unchanged by a path without separator

    MEmbeddedSoundFile embedded;
    EXPECT_EQ (embedded.getFileName(), "");
}
