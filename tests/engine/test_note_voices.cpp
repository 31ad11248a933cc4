// Which voice a sample gets: free voices in table order, the oldest stolen when all
// sound, mono kills with glide, legato glides and steals.
#include "support/NoteRig.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using qsptest::NoteRig;
using qsptest::TestSample;

namespace
{
// Fills a small voice table, then adds one more note and looks at which table slot it took and
// what became of the voice that was there. A voice that has to be reused goes through a fast
// release first and is pending meanwhile, still showing its old note. The tests therefore render
// in small steps and read the voices by table index, not from the list of active ones.
struct VoiceRig : NoteRig
{
    explicit VoiceRig (int polyphony, int voiceMode = 0, float glideMs = 0.0f, const TestSample& settings = {}) : NoteRig (polyphony)
    {
        instrument().parameters().voiceMode = voiceMode;
        instrument().parameters().glideTimeMs = glideMs;
        addSample (addGroup(), settings);
    }

    MVoice& voice (int index) { return *testAccess (instrument()).voiceTable().at ((size_t) index); }
};

/** Frames the output moved through a ramp sample between two samples of the output. */
float advance (const std::vector<float>& out, int from, int to)
{
    // The ramp rises by 1/32768 for each frame, so the rise times 32768 is the number of frames
    // passed. A whole tone up covers about 112.2 frames in 100 output samples, which gives 1.122.
    return (out[(size_t) to] - out[(size_t) from]) * 32768.0f / (float) (to - from);
}
} // namespace

TEST (NoteVoices, FreeVoicesAreTakenInTableOrder)
{
    VoiceRig rig (4);
    for (int note = 60; note < 63; ++note)
        rig.play (note);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig.voice (i).note(), 60 + i);
    EXPECT_FALSE (rig.voice (3).isActive());
}

TEST (NoteVoices, WhenAllVoicesSoundTheOldestIsStolenAndTheNoteStartsAfterItsFastRelease)
{
    VoiceRig rig (4);
    for (int note = 60; note < 64; ++note)
        rig.play (note);

    rig.noteOn (72);
    rig.render (1);
    auto& stolen = rig.voice (0);
    EXPECT_TRUE (stolen.isPending());
    EXPECT_TRUE (stolen.isReleasing());
    EXPECT_EQ (stolen.note(), 60);
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE (rig.voice (i).isReleasing());

    // One frame was already rendered above. The limit of 1000 ends the loop even if the voice
    // never leaves its pending state.
    int frames = 1;
    while (stolen.isPending() && frames < 1000)
    {
        rig.render (1);
        ++frames;
    }
    EXPECT_EQ (frames, 44); // from full level at the fast release rate
    EXPECT_TRUE (stolen.isActive());
    EXPECT_FALSE (stolen.isReleasing());
    EXPECT_EQ (stolen.note(), 72);
}

TEST (NoteVoices, OfVoicesStartedAtTheSameTimeTheFirstInTheTableIsStolen)
{
    VoiceRig rig (3);
    rig.instrument().setOffline (true); // the clock stands still within a block
    rig.play (60);
    rig.noteOn (62);
    rig.noteOn (64);
    rig.render (16);
    // Voice 0 is let go and reused by a younger note, so that the first slot no longer holds the
    // oldest voice. Voices 1 and 2 then tie for the oldest, and the table order decides between
    // them.
    rig.noteOff (60);
    rig.render (8000);
    ASSERT_FALSE (rig.voice (0).isActive());
    rig.play (65); // the youngest, on the freed first voice

    rig.noteOn (67);
    rig.render (1);
    EXPECT_FALSE (rig.voice (0).isPending());
    EXPECT_TRUE (rig.voice (1).isPending());
    EXPECT_FALSE (rig.voice (2).isPending());
}

TEST (NoteVoices, ANoteOffDropsTheStartWaitingOnAStolenVoice)
{
    TestSample quickRelease;
    quickRelease.releaseMs = 1.0f;
    VoiceRig rig (1, 0, 0.0f, quickRelease);
    rig.play (60);
    // The steal begins at sample 0 and the note-off for 62 comes one sample later, while that note
    // still waits for the fast release. It must not start after its key is already up.
    rig.noteOn (62, 127, 0);
    rig.noteOff (62, 1);
    rig.render (8);
    EXPECT_FALSE (rig.voice (0).isPending());
    rig.render (2048);
    EXPECT_FALSE (rig.voice (0).isActive());
}

TEST (NoteVoices, MonoKillsTheSoundingVoiceAndGlidesTheNewOneFromTheLastNote)
{
    TestSample ramp;
    ramp.ramp = true;
    ramp.frames = 30000;
    struct Case
    {
        float glideMs;
        float earlyAdvance; // frames per output sample just after the note
    };
    // Two semitones of twelve to the octave: 2^(2/12), about 1.122 frames per output sample.
    const float wholeTone = std::pow (2.0f, 2.0f / 12.0f);
    // With a glide of 100 ms, samples 100 to 200 lie within its first five per cent, so the speed
    // is still close to 1. Without a glide, the new speed applies from the start.
    for (const Case c : { Case { 100.0f, 1.0f }, Case { 0.0f, wholeTone } })
    {
        SCOPED_TRACE (c.glideMs);
        VoiceRig rig (4, 1, c.glideMs, ramp);
        rig.instrument().parameters().interpolation = 0; // linear: the ramp reads back its position
        rig.play (60);
        rig.noteOn (62);
        const auto out = rig.render (6000);

        EXPECT_TRUE (rig.voice (0).isReleasing());
        EXPECT_EQ (rig.voice (1).note(), 62);
        // The killed voice is gone after its fast release; then only the new one sounds.
        EXPECT_NEAR (advance (out, 100, 200), c.earlyAdvance, 0.01f);
        // A glide of 100 ms lasts 4410 samples, so by sample 5000 both cases have reached the new
        // note.
        EXPECT_NEAR (advance (out, 5000, 5100), wholeTone, 0.001f);
    }
}

TEST (NoteVoices, LegatoGlidesTheSoundingVoiceToTheNewNote)
{
    VoiceRig rig (4, 2, 50.0f);
    rig.play (60);
    rig.play (64);
    // Still one voice: the sounding one took over the new note without a fast release and without
    // a second slot.
    ASSERT_EQ (rig.activeVoices().size(), 1u);
    EXPECT_EQ (rig.voice (0).note(), 64);
    EXPECT_FALSE (rig.voice (0).isPending());
}

TEST (NoteVoices, LegatoRestartsAReleasingVoiceOfTheLastNoteAfterAFastRelease)
{
    VoiceRig rig (4, 2);
    rig.play (60);
    rig.noteOff (60);
    rig.render (8);
    ASSERT_TRUE (rig.voice (0).isReleasing());

    rig.noteOn (62);
    rig.render (1);
    // A releasing voice is not glided. It fades out first, and the new note then starts in the
    // same slot.
    EXPECT_TRUE (rig.voice (0).isPending());
    rig.render (64);
    EXPECT_EQ (rig.voice (0).note(), 62);
    EXPECT_FALSE (rig.voice (0).isReleasing());
    EXPECT_EQ (rig.activeVoices().size(), 1u);
}

TEST (NoteVoices, AllNotesOffKillsEveryVoice)
{
    for (const int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        VoiceRig rig (4);
        rig.play (60);
        rig.play (64);
        rig.controller (controller, 0);
        rig.render (1);
        for (auto* voice : rig.activeVoices())
            EXPECT_TRUE (voice->isReleasing());
        // 64 frames are enough for the fast release of 44 frames, so both controllers must kill
        // the voices, not release them at the normal rate.
        rig.render (64);
        EXPECT_TRUE (rig.activeVoices().empty());
    }
}
