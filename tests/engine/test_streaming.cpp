// Disk streaming: preload and fill with loop unrolling, streamed voices against
// memory voices, and the streaming thread against samples being destroyed.
#include "support/EngineFixture.h"
#include "engine/MInstrumentTestAccess.h"
#include "support/QspTestSignals.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MDSVoice.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qsptest;

namespace
{
/** A 16-bit value per frame that names the frame, so buffers show where they read. */
std::vector<float> frameNumbers (int frames)
{
    std::vector<float> samples ((size_t) frames);
    for (int f = 0; f < frames; ++f)
        samples[(size_t) f] = (float) (f % 30000) / 32768.0f;
    return samples;
}

int16_t frameValue (uint64_t frame)
{
    return (int16_t) (frame % 30000);
}
} // namespace

TEST (StreamingFill, AShortSampleIsPreloadedWholeAndEndsTheStream)
{
    TempFolder folder;
    const auto wav = folder.write ("short.wav", makeWav (WavSpec (16, 1, frameNumbers (10000))));
    MInstrument instrument;
    setUp (instrument, { .streaming = true, .streamBufferFrames = 44100 });
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, flatVoice);
    ASSERT_NE (sample, nullptr);

    EXPECT_EQ (sample->framesInMemory, 10000); // no more memory than the sample needs
    EXPECT_EQ (sample->intData.size(), 10000u);
    EXPECT_EQ (sample->preloadNextFrame, 10000u);
    EXPECT_EQ (sample->intData[9999], frameValue (9999));
}

TEST (StreamingFill, UnrollsTheLoopIntoThePreload)
{
    TempFolder folder;
    const auto wav = folder.write ("loop.wav", makeWav (WavSpec (16, 1, frameNumbers (8000))));
    MInstrument instrument;
    setUp (instrument, { .streaming = true, .streamBufferFrames = 44100 });
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
    {
        flatVoice (p);
        p.loopMode = 2;
        p.loopStart = 5000;
        p.loopEnd = 6000;
    });
    ASSERT_NE (sample, nullptr);

    // The preload is sized by the sound's rate, not by the stream buffer: 22,050
    // frames at 44.1 kHz (the whole keyboard plays it, at up to four times its
    // speed). Frames 0 to 5999, then 16 whole passes of the loop and 50 more frames.
    ASSERT_EQ (sample->preloadFrames, 22050);
    ASSERT_EQ (sample->intData.size(), 22050u);
    EXPECT_EQ (sample->preloadNextFrame, 5050u);
    for (uint64_t i = 0; i < 22050; ++i)
    {
        const uint64_t frame = i < 6000 ? i : 5000 + (i - 6000) % 1000;
        ASSERT_EQ (sample->intData[(size_t) i], frameValue (frame)) << i;
    }
    EXPECT_TRUE (sample->preLoop.empty()); // no crossfade, no pre-loop memory
}

TEST (StreamingFill, CrossfadeBeforeAnEarlyLoopStartFadesToSilenceInsideMonoBuffers)
{
    TempFolder folder;
    const auto wav = folder.write ("loop.wav", makeWav (WavSpec (16, 1, std::vector<float> (8000, 0.5f))));
    MInstrument instrument;
    setUp (instrument, { .streaming = true, .streamBufferFrames = 44100 });
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
    {
        flatVoice (p);
        p.loopMode = 2;
        p.loopStart = 2000;
        p.loopEnd = 7000;
        p.loopCrossfade = 1; // 4800 frames, more than the audio before the loop
    });
    ASSERT_NE (sample, nullptr);
    ASSERT_EQ (sample->preLoop.size(), 4800u); // one channel
    for (float v : sample->preLoop)
        ASSERT_EQ (v, 0.0f);

    // The last 4800 frames before the loop end fade from full level toward silence.
    EXPECT_EQ (sample->intData[2199], 16384);
    EXPECT_EQ (sample->intData[2200], 16384);
    EXPECT_LT (sample->intData[6999], 10);
    EXPECT_EQ (sample->intData[7000], 16384); // the loop starts again at full level
}

struct StreamCase
{
    const char* name;
    int bufferFrames;
    float transpose;
    int interpolation;
    int channels;
    uint64_t startFrame; // a stream has no frame before its start: fractional pitches start at 0
    int32_t loopMode = storedNumber (MLoopMode::loop);
};

/** Noise whose frames around the loop end repeat those around the loop start, so
    reading across the wrap gives the same frames unrolled or not. */
std::vector<float> loopConsistentNoise (int frames, int channels, int loopStart, int loopEnd)
{
    auto samples = noise ((size_t) (frames * channels), 11, 0.7f);
    for (int offset = -1; offset <= 2; ++offset)
        for (int c = 0; c < channels; ++c)
            samples[(size_t) ((loopEnd + offset) * channels + c)] = samples[(size_t) ((loopStart + offset) * channels + c)];
    return samples;
}

class StreamedAgainstMemory : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P (StreamedAgainstMemory, RendersTheSameLongLoopedSample)
{
    const auto& c = GetParam();
    TempFolder folder;
    const auto wav = folder.write ("long.wav", makeWav (WavSpec (16, c.channels, loopConsistentNoise (100000, c.channels, 30000, 90000))));

    const auto renderWith = [&] (bool streaming)
    {
        MInstrument instrument;
        setUp (instrument, { .streaming = streaming, .streamBufferFrames = c.bufferFrames });
        instrument.parameters().interpolation = c.interpolation;
        instrument.groupAt (0)->params.transpose = c.transpose;
        auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [&c] (MSampleParams& p)
        {
            flatVoice (p);
            p.loopMode = c.loopMode;
            p.loopStart = 30000;
            p.loopEnd = 90000;
            p.startFrame = c.startFrame;
        });
        startVoice (instrument, sample, 60);
        auto out = render (instrument, 250000, 2, 333);
        for (const auto& voice : testAccess (instrument).voices())
            if (auto* streamed = dynamic_cast<MDSVoice*> (voice.get()))
                EXPECT_EQ (streamed->deadlineMisses.load(), 0u);
        return out;
    };

    const auto memory = renderWith (false);
    const auto streamed = renderWith (true);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < memory[ch].size(); ++i)
            ASSERT_NEAR (streamed[ch][i], memory[ch][i], c.transpose == 0.0f ? 0.0f : 1.0e-5f) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Cases, StreamedAgainstMemory, ::testing::Values (
    StreamCase { "UnitPitchStereo", 4096, 0.0f, 2, 2, 1234 },
    StreamCase { "UnitPitchMonoSmallBuffers", 300, 0.0f, 1, 1, 1234 },
    StreamCase { "FifthUpHigh", 4096, 7.0f, 2, 2, 0 },
    StreamCase { "OctaveDownMid", 1024, -12.0f, 1, 2, 0 },
    StreamCase { "TwoOctavesUpLow", 2048, 24.0f, 0, 2, 0 },
    // Buffers longer than the preload: the first fills are as short as the preload
    // and the later ones double up to the buffer length.
    StreamCase { "UnitPitchGrowingFills", 44100, 0.0f, 2, 2, 1234 },
    StreamCase { "TwoOctavesUpGrowingFillsMono", 65536, 24.0f, 3, 1, 0 },
    StreamCase { "FifthUpGrowingFillsCubic", 44100, 7.0f, 1, 2, 0 },
    // A stored number that names no loop mode plays the sample through, streamed as in memory.
    StreamCase { "UnnamedLoopModePlaysThrough", 4096, 0.0f, 2, 2, 1234, 3 },
    StreamCase { "UnnamedLoopModePlaysThroughGrowingFills", 44100, 7.0f, 1, 2, 0, -1 }),
    [] (const auto& stream) { return std::string (stream.param.name); });

TEST (ConcurrencyStreaming, ClearingWhileRefillsRunNeverTouchesDestroyedSamples)
{
    TempFolder folder;
    const auto wav = folder.write ("long.wav", makeWav (WavSpec (16, 2, noise (2 * 60000, 3, 0.5f))));
    MInstrument instrument;
    for (int round = 0; round < 20; ++round)
    {
        setUp (instrument, { .streaming = true, .streamBufferFrames = 512, .polyphony = 16 });
        testAccess (instrument).waitForRefills() = false;
        auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
        {
            flatVoice (p);
            p.loopMode = 2;
            p.loopStart = 100;
            p.loopEnd = 50000;
        });
        ASSERT_NE (sample, nullptr);
        for (int v = 0; v < 16; ++v)
            startVoice (instrument, sample, 60 + v);
        render (instrument, 4096, 2, 64);
        instrument.clear(); // refills are still in flight on the streaming thread
    }
}

TEST (ConcurrencyStreaming, InstancesOnTwoAudioThreadsShareTheStreamingThread)
{
    TempFolder folder;
    const auto wav = folder.write ("long.wav", makeWav (WavSpec (16, 2, noise (2 * 40000, 5, 0.5f))));
    const auto play = [&wav] (int seed)
    {
        MInstrument instrument;
        setUp (instrument, { .streaming = true, .streamBufferFrames = 1024, .polyphony = 8 });
        auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
        {
            flatVoice (p);
            p.loopMode = 2;
            p.loopStart = 0;
            p.loopEnd = 39999;
        });
        for (int v = 0; v < 8; ++v)
            startVoice (instrument, sample, 48 + v + seed);
        return render (instrument, 100000, 2, 256);
    };

    // Each instance alone first: with refills awaited, renders repeat exactly, so
    // sharing the streaming thread must change nothing.
    const auto aloneFirst = play (0), aloneSecond = play (3);
    double energy = 0.0;
    for (float x : aloneFirst[0])
        energy += (double) x * x;
    ASSERT_GT (energy, 1.0);

    qsptest::Channels sharedFirst, sharedSecond;
    std::thread first ([&] { sharedFirst = play (0); }), second ([&] { sharedSecond = play (3); });
    first.join();
    second.join();
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (sharedFirst[ch], aloneFirst[ch]) << "channel " << ch;
        EXPECT_EQ (sharedSecond[ch], aloneSecond[ch]) << "channel " << ch;
    }
    EXPECT_NE (aloneFirst[0], aloneSecond[0]) << "the two instances play different notes";
}
