// The voices' stream buffers: held only while a voice plays, handed out and taken
// back by the streaming thread, and renders that do not depend on which ring a
// voice got; the preload sized by the sample's own highest pitch.
#include "support/EngineFixture.h"
#include "engine/MInstrumentTestAccess.h"
#include "support/QspTestSignals.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MDSVoice.h"
#include "engine/MGroup.h"
#include "engine/MStreamRingPool.h"
#include "engine/MStreamingPreload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace qsptest;

namespace
{
/** Polls until the voice's ring is as wanted, for at most a generous while; the
    result is what the voice shows last. */
bool waitUntilHoldsRing (const MDSVoice& voice, bool wanted)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (voice.holdsRing() != wanted && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return voice.holdsRing();
}
} // namespace

TEST (StreamRingPool, HandsOutSparesFirstAndKeepsAFewOfEachSizeReady)
{
    MStreamRingPool pool;
    auto first = pool.take (1000);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->bufferBytes(), 1000u);
    EXPECT_EQ (static_cast<unsigned char*> (first->buffer (1)) - static_cast<unsigned char*> (first->buffer (0)), 1000);

    const auto* given = first.get();
    pool.giveBack (std::move (first));
    EXPECT_EQ (pool.spareCount(), 1u);
    auto again = pool.take (1000);
    EXPECT_EQ (again.get(), given); // the spare, not a new ring
    EXPECT_EQ (pool.spareCount(), 0u);
    pool.giveBack (std::move (again));
    EXPECT_EQ (pool.spareCount(), 1u);

    pool.keepSpares();
    EXPECT_EQ (pool.spareCount(), MStreamRingPool::spareRings);

    std::vector<std::unique_ptr<MStreamRing>> held;
    for (size_t i = 0; i < 3 * MStreamRingPool::spareRings; ++i)
        held.push_back (pool.take (1000));
    held.push_back (pool.take (64)); // a second size
    auto stillPlaying = std::move (held.front());
    held.erase (held.begin());
    for (auto& ring : held)
        pool.giveBack (std::move (ring));
    EXPECT_EQ (pool.spareCount(), 3 * MStreamRingPool::spareRings);

    // While a voice still holds a ring of its size, the rings given back stay for
    // the next starts; once none does, all but the spares go.
    pool.keepSpares();
    EXPECT_EQ (pool.spareCount(), (3 * MStreamRingPool::spareRings - 1) + MStreamRingPool::spareRings);
    pool.giveBack (std::move (stillPlaying));
    pool.keepSpares();
    EXPECT_EQ (pool.spareCount(), 2 * MStreamRingPool::spareRings);
    pool.clear();
    EXPECT_EQ (pool.spareCount(), 0u);
}

TEST (StreamRings, AVoiceHoldsARingOnlyWhileItPlays)
{
    TempFolder folder;
    const auto wav = folder.write ("short.wav", makeWav (WavSpec (16, 2, noise (2 * 60000, 5, 0.5f))));
    MInstrument instrument;
    setUp (instrument, { .streaming = true, .streamBufferFrames = 4096, .polyphony = 4 });
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p) { flatVoice (p); p.releaseMs = 1.0f; });
    ASSERT_NE (sample, nullptr);

    for (const auto* voice : testAccess (instrument).voiceTable())
        EXPECT_FALSE (static_cast<const MDSVoice*> (voice)->holdsRing());

    auto* voice = static_cast<MDSVoice*> (startVoice (instrument, sample, 60));
    ASSERT_NE (voice, nullptr);
    render (instrument, 20000);
    EXPECT_TRUE (voice->isActive());
    EXPECT_TRUE (waitUntilHoldsRing (*voice, true));

    render (instrument, 50000); // past the sample's end
    EXPECT_FALSE (voice->isActive());
    EXPECT_FALSE (waitUntilHoldsRing (*voice, false));

    // A new start gets a ring again, and a stopped voice gives it back.
    ASSERT_EQ (startVoice (instrument, sample, 60), voice);
    render (instrument, 20000);
    EXPECT_TRUE (waitUntilHoldsRing (*voice, true));
    voice->stopNow();
    EXPECT_FALSE (waitUntilHoldsRing (*voice, false));
}

TEST (StreamRings, SuccessiveNotesOnRecycledRingsRenderAsMemoryVoicesDo)
{
    TempFolder folder;
    const auto wav = folder.write ("notes.wav", makeWav (WavSpec (16, 2, noise (2 * 30000, 9, 0.6f))));

    const auto renderWith = [&] (bool streaming)
    {
        MInstrument instrument;
        setUp (instrument, { .streaming = streaming, .streamBufferFrames = 8192, .polyphony = 2 });
        // Keys near the root: a short preload, so the ring serves most of each note.
        auto* sample = addWavSample (instrument, *instrument.groupAt (0), wav, [] (MSampleParams& p)
        {
            flatVoice (p);
            p.lowKey = 60;
            p.highKey = 64;
            p.releaseMs = 1.0f;
        });
        Channels out (2);
        for (const int note : { 60, 64, 62, 60, 63 })
        {
            startVoice (instrument, sample, note);
            const auto part = render (instrument, 40000);
            for (size_t ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());
        }
        for (const auto& voice : testAccess (instrument).voices())
            if (auto* streamed = dynamic_cast<MDSVoice*> (voice.get()))
                EXPECT_EQ (streamed->deadlineMisses.load(), 0u);
        return out;
    };

    const auto memory = renderWith (false);
    const auto streamed = renderWith (true);
    ASSERT_EQ (streamed[0].size(), memory[0].size());
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < memory[ch].size(); ++i)
            ASSERT_NEAR (streamed[ch][i], memory[ch][i], 1.0e-5f) << "channel " << ch << " sample " << i;
}

TEST (StreamingPreload, CoversTheSampleOwnHighestPitch)
{
    struct Case
    {
        const char* name;
        int lowKey, highKey, rootKey, fixedPitch;
        float fineTuneCents, transpose;
        int voiceMode;
        double ratio;
    };
    // The bend range (2 semitones) and the LFO's swing (1) always count.
    const Case cases[] = {
        { "OneKeyAtItsRoot", 60, 60, 60, 0, 0.0f, 0.0f, 0, std::pow (2.0, 3.0 / 12.0) },
        { "AFifthAboveTheRoot", 60, 67, 60, 0, 0.0f, 0.0f, 0, std::pow (2.0, 10.0 / 12.0) },
        { "KeysBelowTheRootOnly", 40, 50, 60, 0, 0.0f, 0.0f, 0, std::pow (2.0, 3.0 / 12.0) },
        { "FineTuneUp", 60, 60, 60, 0, 300.0f, 0.0f, 0, std::pow (2.0, 6.0 / 12.0) },
        { "GroupTransposeUp", 60, 60, 60, 0, 0.0f, 5.0f, 0, std::pow (2.0, 8.0 / 12.0) },
        { "FarDownClampsToOne", 60, 60, 60, 0, -4800.0f, 0.0f, 0, 1.0 },
        { "FixedPitchIgnoresKeys", 0, 127, 0, 1, 0.0f, 0.0f, 0, std::pow (2.0, 3.0 / 12.0) },
        { "TheWholeKeyboardTakesTheCeiling", 0, 127, 60, 0, 0.0f, 0.0f, 0, MStreamingPreload::highestPitchRatio },
        { "MonoGlidesAnywhere", 60, 60, 60, 0, 0.0f, 0.0f, 1, MStreamingPreload::highestPitchRatio },
        { "LegatoGlidesAnywhere", 60, 60, 60, 0, 0.0f, 0.0f, 2, MStreamingPreload::highestPitchRatio },
        { "AnyStoredRootKey", 60, 60, std::numeric_limits<int>::min(), 0, 0.0f, 0.0f, 0, MStreamingPreload::highestPitchRatio },
    };
    for (const auto& c : cases)
    {
        MInstrument instrument;
        instrument.parameters().voiceMode = c.voiceMode;
        auto* group = instrument.addGroup ("G");
        group->params.transpose = c.transpose;
        MSample sample (instrument);
        sample.group = group;
        sample.params.lowKey = c.lowKey;
        sample.params.highKey = c.highKey;
        sample.params.rootKey = c.rootKey;
        sample.params.fixedPitch = c.fixedPitch;
        sample.params.fineTuneCents = c.fineTuneCents;
        EXPECT_NEAR (MStreamingPreload::pitchRatioOf (sample), c.ratio, 1.0e-9) << c.name;
        sample.sourceSampleRate = 44100.0f;
        EXPECT_EQ (MStreamingPreload::framesFor (sample), (std::int64_t) std::ceil (MStreamingPreload::coveredSeconds * c.ratio * 44100.0)) << c.name;
        // The first fills keep their length, however short the preload.
        EXPECT_EQ (MStreamingPreload::firstFillFrames (sample),
                   (std::int64_t) std::ceil (MStreamingPreload::firstFillSeconds * MStreamingPreload::highestPitchRatio * 44100.0))
            << c.name;
    }
}
