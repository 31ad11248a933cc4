// The block renderer against the per-sample reference: every scene must give the
// same output bit for bit, with four samples per vector and with the widest
// vectors this processor has.
#include "support/EngineFixture.h"
#include "engine/MInstrumentTestAccess.h"
#include "support/QspTestSignals.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>

using namespace qsptest;

namespace
{
// The offset counts samples from the start of the block: block 5, offset 2 in blocks of 97 samples
// is sample 487 of the scene. The status is a whole MIDI status byte, with the channel in its low
// half.
struct TimedEvent
{
    int block;
    int offset;
    int status;
    int data1;
    int data2;
};

// The table of scenes fills this by position, so the order of the fields matters: a tail of 20,
// 512, 2, 1 means 20 blocks of 512 samples, two output channels and a mono sample file.
struct Scene
{
    const char* name;
    EngineSetup setup;
    std::function<void (MInstrument&, const std::string& wav)> build;
    std::vector<TimedEvent> events;
    int blocks = 40;
    int blockSize = 512;
    int channels = 2;
    int sampleChannels = 2;
};

void PrintTo (const Scene& scene, std::ostream* out)
{
    *out << scene.name;
}

// Notes start spacing samples apart from offset 3, by default at 3, 40, 77 and so on, so voices
// also begin at samples that do not line up with a vector of four. No note-offs are added.
std::vector<TimedEvent> chord (int block, std::initializer_list<int> notes, int velocity = 100, int spacing = 37)
{
    std::vector<TimedEvent> events;
    int offset = 3;
    for (int note : notes)
    {
        events.push_back ({ block, offset, 0x90, note, velocity });
        offset += spacing;
    }
    return events;
}

// The lists are joined without sorting. renderScene picks events by block number, so blocks may
// come in any order, but events of one block are queued in list order.
std::vector<TimedEvent> operator+ (std::vector<TimedEvent> a, const std::vector<TimedEvent>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Adds the same file three times to group 0, with attacks of 5, 15 and 25 ms, pans of -0.5, 0 and
// 0.5, and tunings of 0, 3 and 6 cents, so the layers differ in the mix. The loop needs a file
// longer than 60000 frames; the test writes 70000.
void loopedSample (MInstrument& instrument, const std::string& wav, int crossfade = 0, int selection = 0)
{
    auto& group = *instrument.groupAt (0);
    group.params.selection = selection;
    for (int layer = 0; layer < 3; ++layer)
    {
        addWavSample (instrument, group, wav, [=] (MSampleParams& p)
        {
            flatVoice (p);
            p.attackMs = 5.0f + 10.0f * (float) layer;
            p.decayMs = 50.0f;
            p.sustainDb = -6.0f;
            p.releaseMs = 80.0f;
            p.ignoreVelocity = 0;
            p.loopMode = 2;
            p.loopStart = 5000;
            p.loopEnd = 60000;
            p.loopCrossfade = crossfade;
            p.pan = -0.5f + 0.5f * (float) layer;
            p.fineTuneCents = 3.0f * (float) layer;
        });
    }
}

enum class Renderer
{
    reference,
    fourLanes,
    widest
};

// Each call builds a new instrument, so no voice or effect tail passes from one renderer to the
// next. The scene's build function writes parameters and samples directly, so the update calls
// must follow it and come before the first block.
std::vector<std::vector<float>> renderScene (const Scene& scene, const std::string& wav, Renderer renderer)
{
    MInstrument instrument;
    setUp (instrument, scene.setup);
    // The same seed for each renderer keeps random choices equal, so they cannot cause a
    // difference in the output.
    testAccess (instrument).random().seed (12345);
    scene.build (instrument, wav);
    instrument.updateParameters();
    for (int g = 0; g < instrument.groupCount(); ++g)
        instrument.groupAt (g)->updateSamples();
    // Four lanes are what remains with both switches off.
    instrument.useReferenceRenderer (renderer == Renderer::reference);
    instrument.useWideVectors (renderer == Renderer::widest);

    std::vector<std::vector<float>> out ((size_t) scene.channels);
    std::vector<std::vector<float>> block ((size_t) scene.channels, std::vector<float> ((size_t) scene.blockSize));
    std::vector<float*> pointers;
    for (auto& channel : block)
        pointers.push_back (channel.data());

    for (int b = 0; b < scene.blocks; ++b)
    {
        // Events are queued just before their own block is rendered, because their offset counts
        // from its start.
        for (const auto& e : scene.events)
            if (e.block == b)
                instrument.addEvent (e.status & 0xF0, e.status & 0x0F, e.data1, e.data2, e.offset);
        instrument.render (pointers.data(), scene.channels, scene.blockSize);
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert (out[c].end(), block[c].begin(), block[c].end());
    }
    return out;
}

class BlockRenderer : public ::testing::TestWithParam<Scene>
{
};
} // namespace

TEST_P (BlockRenderer, MatchesTheReferenceBitForBit)
{
    TempFolder folder;
    const auto& scene = GetParam();
    // Noise changes from frame to frame, so reading at a wrong position shows, where a constant
    // signal would hide it. The length counts values, not frames: 140000 for stereo.
    const auto wav = folder.write ("noise.wav", makeWav (WavSpec (16, scene.sampleChannels, noise ((size_t) scene.sampleChannels * 70000, 9, 0.4f))));

    const auto reference = renderScene (scene, wav, Renderer::reference);
    for (const auto renderer : { Renderer::fourLanes, Renderer::widest })
    {
        SCOPED_TRACE (renderer == Renderer::fourLanes ? "four lanes" : "widest vectors");
        const auto fast = renderScene (scene, wav, renderer);
        for (size_t c = 0; c < reference.size(); ++c)
        {
            ASSERT_EQ (reference[c].size(), fast[c].size());
            // Bytes are compared rather than values: == would accept -0.0 for 0.0 and reject
            // identical NaNs.
            for (size_t i = 0; i < reference[c].size(); ++i)
                ASSERT_EQ (std::memcmp (&reference[c][i], &fast[c][i], sizeof (float)), 0)
                    << "channel " << c << " sample " << i << ": " << reference[c][i] << " against " << fast[c][i];
        }
    }

    // Two silent renders would match as well, so the reference must carry sound for the comparison
    // to prove something.
    double energy = 0.0;
    for (const auto& channel : reference)
        for (const float value : channel)
            energy += (double) value * value;
    EXPECT_GT (energy, 1.0) << "the scene should make sound";
}

// Fields left out of a scene give 40 blocks of 512 samples in stereo. In the events 0x90 is note
// on, 0x80 note off, 0xB0 a controller and 0xE0 pitch bend, centred at 64 in the last byte.
// StealingAndPendingStarts sends eight more notes in block 2 with a polyphony of 4, and the last
// scene has an offset of 1000 in a block of 97 samples. The final function names the tests, so
// scene names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Scenes, BlockRenderer, ::testing::Values (
    Scene { "LowInterpolation", {}, [] (MInstrument& i, const std::string& w) { i.parameters().interpolation = 0; loopedSample (i, w); },
            chord (0, { 48, 55, 60, 67, 72 }) + chord (10, { 50, 62 }) },
    Scene { "MidInterpolation", {}, [] (MInstrument& i, const std::string& w) { i.parameters().interpolation = 1; loopedSample (i, w); },
            chord (0, { 47, 59, 66, 71 }) },
    Scene { "HighInterpolationFloatData", { .sixteenBit = false }, [] (MInstrument& i, const std::string& w) { loopedSample (i, w); },
            chord (0, { 40, 52, 64, 76, 88 }) },
    Scene { "MonoSamples", {}, [] (MInstrument& i, const std::string& w) { loopedSample (i, w); },
            chord (0, { 48, 60, 67, 79 }) + std::vector<TimedEvent> { { 5, 40, 0xE0, 0, 100 } }, 20, 512, 2, 1 },
    Scene { "MonoFloatData", { .sixteenBit = false }, [] (MInstrument& i, const std::string& w) { i.parameters().interpolation = 1; loopedSample (i, w); },
            chord (0, { 43, 55, 62 }), 20, 512, 2, 1 },
    Scene { "MonoGlide", {}, [] (MInstrument& i, const std::string& w) { i.parameters().voiceMode = 1; i.parameters().glideTimeMs = 80.0f; loopedSample (i, w, 0, 1); },
            chord (0, { 48 }) + chord (8, { 60 }) + chord (16, { 55 }) + chord (17, { 43 }) },
    Scene { "LegatoGlide", {}, [] (MInstrument& i, const std::string& w) { i.parameters().voiceMode = 2; i.parameters().glideTimeMs = 120.0f; loopedSample (i, w, 0, 1); },
            chord (0, { 60 }) + std::vector<TimedEvent> { { 6, 100, 0x90, 67, 90 }, { 9, 7, 0x80, 60, 0 }, { 12, 300, 0x90, 52, 90 } } },
    Scene { "LfoOnPitch", {}, [] (MInstrument& i, const std::string& w) { i.parameters().lfoTarget = 1; i.parameters().lfoDepth = 0.7f; i.parameters().lfoRateHz = 5.0f; i.parameters().lfoShape = 1; loopedSample (i, w); },
            chord (0, { 48, 60, 64 }) },
    Scene { "LfoOnExpression", {}, [] (MInstrument& i, const std::string& w) { i.parameters().lfoTarget = 2; i.parameters().lfoDepth = 0.9f; i.parameters().lfoShape = 4; loopedSample (i, w); },
            chord (0, { 50, 57 }) },
    Scene { "LfoOnPan", {}, [] (MInstrument& i, const std::string& w) { i.parameters().lfoTarget = 3; i.parameters().lfoDepth = 1.0f; i.parameters().lfoShape = 2; i.parameters().lfoRateHz = 7.0f; loopedSample (i, w); },
            chord (0, { 45, 64 }) },
    Scene { "BendWhileNotesSound", {}, [] (MInstrument& i, const std::string& w) { loopedSample (i, w); },
            chord (0, { 48, 60, 67 }) + std::vector<TimedEvent> { { 3, 11, 0xE0, 0, 127 }, { 3, 400, 0xE0, 0, 96 }, { 8, 0, 0xE0, 0, 0 }, { 14, 260, 0xE0, 0, 64 } } },
    Scene { "StealingAndPendingStarts", { .polyphony = 4 }, [] (MInstrument& i, const std::string& w) { loopedSample (i, w, 0, 1); },
            chord (0, { 48, 50, 52, 53 }, 100, 20) + chord (2, { 55, 57, 59 }, 100, 5) + chord (2, { 60, 62, 64, 65, 67 }, 90, 1) },
    Scene { "OneShotsAndNoteOffs", {}, [] (MInstrument& i, const std::string& w)
            {
                // The sample stops at frame 9000 of 70000 and has no release time, so a voice can
                // end inside a block without a fade.
                addWavSample (i, *i.groupAt (0), w, [] (MSampleParams& p) { flatVoice (p); p.loopMode = 1; p.endFrame = 9000; p.releaseMs = 0.0f; });
            },
            chord (0, { 60, 72 }) + std::vector<TimedEvent> { { 0, 200, 0x80, 60, 0 }, { 1, 0, 0x90, 67, 127 }, { 1, 1, 0x80, 67, 0 } } },
    Scene { "StreamedLoopsWithCrossfade", { .streaming = true, .streamBufferFrames = 2048 }, [] (MInstrument& i, const std::string& w) { loopedSample (i, w, 1); },
            chord (0, { 36, 48, 60, 72, 84 }) + chord (20, { 62, 69 }), 160 },
    Scene { "StreamedFloatData", { .streaming = true, .sixteenBit = false, .streamBufferFrames = 1024 }, [] (MInstrument& i, const std::string& w) { loopedSample (i, w); },
            chord (0, { 41, 53, 65, 77 }), 80 },
    Scene { "AuxBuses", {}, [] (MInstrument& i, const std::string& w)
            {
                loopedSample (i, w);
                // This group answers the same notes as group 0 but on another bus. All eight
                // channels are compared, so a signal that one renderer puts on a different channel
                // fails the test.
                auto* second = i.addGroup ("Aux");
                i.activateGroup (second);
                second->params.outputBus = 2;
                addWavSample (i, *second, w, flatVoice);
            },
            chord (0, { 57, 64 }), 20, 512, 8 },
    Scene { "EveryEffectStageWithControllers", {}, [] (MInstrument& i, const std::string& w)
            {
                // All five effects run together while controller events arrive inside blocks, at
                // offsets such as 77 and 300. The delay of 0.1 s is 4800 samples at 48 kHz, so
                // repeats fall within the 20480 samples rendered.
                auto& p = i.parameters();
                p.distortionOn = p.convolutionOn = p.delayOn = p.chorusOn = p.reverbOn = 1;
                p.delayTimeSec = 0.1f;
                p.delayFeedback = 0.4f;
                p.filterType = 1;
                p.filterCutoff = 0.3f;
                loopedSample (i, w);
            },
            chord (0, { 48, 55, 64 }) + std::vector<TimedEvent> { { 4, 77, 0xB0, 74, 40 }, { 6, 5, 0xB0, 7, 90 }, { 9, 300, 0xB0, 91, 60 }, { 12, 1, 0xB0, 10, 20 }, { 15, 0, 0xB0, 64, 127 } } },
    Scene { "OddBlocksAndEventsPastTheEnd", {}, [] (MInstrument& i, const std::string& w) { loopedSample (i, w, 0, 2); },
            std::vector<TimedEvent> { { 0, 0, 0x90, 60, 100 }, { 0, 90, 0x90, 64, 80 }, { 0, 10, 0x90, 67, 70 }, { 3, 1000, 0x90, 72, 60 }, { 5, 2, 0x80, 64, 0 } },
            60, 97 }),
    [] (const auto& scene) { return std::string (scene.param.name); });

// Plays the same notes twice on one instrument and expects identical bytes, although the first
// render has already drawn random choices.
TEST (OfflineRendering, RandomChoicesRepeatFromOneOfflineRenderToTheNext)
{
    TempFolder folder;
    const auto wav = folder.write ("noise.wav", makeWav (WavSpec (16, 2, noise (2 * 20000, 4, 0.4f))));
    MInstrument instrument;
    setUp (instrument, {});
    auto& group = *instrument.groupAt (0);
    group.params.selection = 3; // total random
    // The samples are tuned 100 cents apart; were they alike, the comparison would pass whichever
    // was chosen.
    for (int k = 0; k < 5; ++k)
        addWavSample (instrument, group, wav, [k] (MSampleParams& p)
        {
            flatVoice (p);
            p.fineTuneCents = 100.0f * (float) k; // each sample sounds different
            p.endFrame = 4000;
        });

    const auto exportOnce = [&instrument]
    {
        instrument.setOffline (true);
        std::vector<float> out;
        std::vector<float> left (256), right (256);
        float* channels[] = { left.data(), right.data() };
        // A note every fourth block makes ten choices among five samples. Independent even choices
        // would agree by chance about once in 5^10, or ten million, runs.
        for (int b = 0; b < 40; ++b)
        {
            if (b % 4 == 0)
                instrument.addEvent (0x90, 0, 60, 100, 10);
            instrument.render (channels, 2, 256);
            out.insert (out.end(), left.begin(), left.end());
        }
        // The 20 blocks after the release are rendered but not kept: they give the first render's
        // voices time to die away before the second begins.
        instrument.setOffline (false);
        instrument.releaseVoices (false, true);
        std::vector<float> tail (256);
        for (int b = 0; b < 20; ++b)
            instrument.render (channels, 2, 256);
        return out;
    };

    const auto first = exportOnce();
    const auto second = exportOnce();
    // The lengths must agree first, because memcmp reads first.size() values from both.
    ASSERT_EQ (first.size(), second.size());
    EXPECT_EQ (std::memcmp (first.data(), second.data(), first.size() * sizeof (float)), 0);
}
