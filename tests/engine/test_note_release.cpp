// How notes end: note-offs and velocity 0, the sustain pedal, one-shots, channel
// tags, release-trigger groups with their velocity decay, and choke groups.
#include "support/NoteRig.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

#include <map>

using qsptest::NoteRig;
using qsptest::TestSample;

namespace
{
// Plays notes on a rig, renders a few frames so that the queued events are handled, then asks the
// voices whether they are releasing or the rig which samples have started. Two small rigs share
// the setup: this one has a single group with a single sample, the later one adds a
// release-trigger group. An event takes effect only while rendering, so each check on a note-off
// follows a render call. Voices are listed in table order, which lets the tests tell an older note
// from a newer one by its index.
struct OneGroupRig : NoteRig
{
    // The order of the members matters: group is declared before sample, so it is already bound
    // when addSample uses it. The base rig is complete before either of them.
    explicit OneGroupRig (const TestSample& settings = {}) : group (addGroup()), sample (addSample (group, settings)) {}

    // A wrong count is reported without ending the test. With no voice at all, at() throws instead
    // of reading past the end; with several, the first one is returned.
    MVoice& onlyVoice()
    {
        const auto voices = activeVoices();
        EXPECT_EQ (voices.size(), 1u);
        return *voices.at (0);
    }

    MGroup& group;
    MSample& sample;
};
} // namespace

TEST (NoteRelease, VelocityZeroReleasesLikeANoteOff)
{
    for (const bool asNoteOn : { false, true })
    {
        OneGroupRig rig;
        rig.play (60);
        if (asNoteOn)
            rig.noteOn (60, 0);
        else
            rig.noteOff (60);
        rig.render (8);
        EXPECT_TRUE (rig.onlyVoice().isReleasing());
    }
}

TEST (NoteRelease, ANoteOffReleasesOnlyItsOwnNote)
{
    OneGroupRig rig;
    rig.play (60);
    rig.play (62);
    rig.noteOff (62);
    rig.render (8);
    const auto voices = rig.activeVoices();
    ASSERT_EQ (voices.size(), 2u);
    EXPECT_FALSE (voices[0]->isReleasing());
    EXPECT_TRUE (voices[1]->isReleasing());
}

TEST (NoteRelease, ThePedalHoldsReleasedNotesUntilItGoesBelow64)
{
    // The pedal counts as down from 64 upwards, so 63 is the highest value that lets the held note
    // go and 64 still keeps it.
    struct Case
    {
        int liftValue;
        bool released;
    };
    for (const Case c : { Case { 63, true }, Case { 0, true }, Case { 64, false }, Case { 127, false } })
    {
        SCOPED_TRACE (c.liftValue);
        OneGroupRig rig;
        // The pedal must be down before the note-off arrives; the note-off then marks the voice as
        // held instead of releasing it.
        rig.controller (64, 64);
        rig.play (60);
        rig.noteOff (60);
        rig.render (8);
        EXPECT_TRUE (rig.onlyVoice().isHeld());
        EXPECT_FALSE (rig.onlyVoice().isReleasing());

        rig.controller (64, c.liftValue);
        rig.render (8);
        EXPECT_EQ (rig.onlyVoice().isReleasing(), c.released);
    }
}

TEST (NoteRelease, AOneShotKeepsSoundingAfterItsNoteOff)
{
    // The note-off is handled well within the 64 frames, so a voice that is still not releasing
    // has ignored it.
    TestSample oneShot;
    oneShot.loopMode = 1;
    OneGroupRig rig (oneShot);
    rig.play (60);
    rig.noteOff (60);
    rig.render (64);
    EXPECT_FALSE (rig.onlyVoice().isReleasing());
}

TEST (NoteRelease, VoicesOfAChannelGroupAnswerOnlyNoteOffsOfTheirChannel)
{
    NoteRig rig;
    auto& channelGroup = rig.addGroup ([] (MGroupParams& p) {
        p.activation = 1;
        p.midiChannel = 2;
    });
    rig.addSample (channelGroup);
    rig.play (60, 127, 2);
    ASSERT_EQ (rig.activeVoices().size(), 1u);
    // The reference is to the voice itself, not to the temporary list, so it stays usable across
    // the render calls below.
    auto& voice = *rig.activeVoices()[0];
    // The tag is the played channel plus one: channel 2 gives 3. That leaves 0 for voices that are
    // bound to no channel, as the next test shows.
    EXPECT_EQ (voice.channel(), 3);

    // The last argument is the channel and the one before it the offset in the block. Channel 5
    // does not match the voice's channel 2, so the voice plays on.
    rig.noteOff (60, 0, 5);
    rig.render (8);
    EXPECT_FALSE (voice.isReleasing());
    rig.noteOff (60, 0, 2);
    rig.render (8);
    EXPECT_TRUE (voice.isReleasing());
}

TEST (NoteRelease, VoicesOfOtherGroupsAnswerNoteOffsOfEveryChannel)
{
    OneGroupRig rig;
    rig.play (60, 127, 4);
    EXPECT_EQ (rig.onlyVoice().channel(), 0);
    rig.noteOff (60, 0, 9);
    rig.render (8);
    EXPECT_TRUE (rig.onlyVoice().isReleasing());
}

namespace
{
/** A played group and a release-trigger group whose three samples tell the
    velocity they were started with: 0, 1 to 99, 100 to 127. */
struct ReleaseTriggerRig : NoteRig
{
    // The played group is added first and sounds from the note-on; the second group stays silent
    // until a note-off. The three velocity ranges do not overlap, so exactly one release sample
    // can match.
    explicit ReleaseTriggerRig (float decayMs)
        : played (addGroup()),
          released (addGroup ([decayMs] (MGroupParams& p) {
              p.releaseTrigger = 1;
              p.releaseTriggerDecayMs = decayMs;
          }))
    {
        playedSample = &addSample (played);
        TestSample zero, middle, high;
        zero.highVelocity = 0;
        middle.lowVelocity = 1;
        middle.highVelocity = 99;
        high.lowVelocity = 100;
        atZero = &addSample (released, zero);
        inMiddle = &addSample (released, middle);
        atHigh = &addSample (released, high);
    }

    MGroup& played;
    MGroup& released;
    const MSample* playedSample;
    const MSample *atZero, *inMiddle, *atHigh;
};
} // namespace

TEST (NoteRelease, AReleaseTriggerGroupSoundsOnTheNoteOffAndIsNotReleasedByIt)
{
    ReleaseTriggerRig rig (0.0f);
    EXPECT_EQ (rig.play (60, 100), (std::vector<const MSample*> { rig.playedSample }));

    // The time is taken before the note-off, so startedSince leaves out the played sample and
    // lists just what the note-off started.
    const double before = testAccess (rig.instrument()).nowMs();
    rig.noteOff (60);
    rig.render (8);
    EXPECT_EQ (rig.startedSince (before), (std::vector<const MSample*> { rig.atHigh }));
    const auto voices = rig.activeVoices();
    ASSERT_EQ (voices.size(), 2u);
    // Voice 0 is the played note, which the note-off releases. Voice 1 was started by that same
    // note-off and must not be released by it at once.
    EXPECT_TRUE (voices[0]->isReleasing());
    EXPECT_FALSE (voices[1]->isReleasing());
}

TEST (NoteRelease, TheReleaseVelocityDecaysOverTheDecayTime)
{
    struct Case
    {
        float decayMs;
        int started; // 0 zero, 1 middle, 2 high
    };
    // No decay: the note's own velocity 100. A decay far longer than the note:
    // truncated just below it. A decay already over: velocity 0.
    for (const Case c : { Case { 0.0f, 2 }, Case { 1.0e9f, 1 }, Case { 1.0e-6f, 0 } })
    {
        SCOPED_TRACE (c.decayMs);
        ReleaseTriggerRig rig (c.decayMs);
        rig.play (60, 100);
        const double before = testAccess (rig.instrument()).nowMs();
        rig.noteOff (60);
        rig.render (8);
        // The truncation matters for the second case: a velocity a hair under 100 becomes 99 and
        // so falls into the middle range, not the high one.
        const MSample* expected[] = { rig.atZero, rig.inMiddle, rig.atHigh };
        EXPECT_EQ (rig.startedSince (before), (std::vector<const MSample*> { expected[c.started] }));
    }
}

TEST (NoteRelease, TheReleaseVelocityFallsLinearlyWithTheTimeHeld)
{
    struct Case
    {
        int heldMs;
        int velocity;
    };
    // Offline the clock follows the rendered samples: 441 frames are 10 ms, and one
    // frame more keeps the products off whole numbers: v = trunc ((1 - t / 100) x 100).
    for (const Case c : { Case { 0, 99 }, Case { 20, 79 }, Case { 50, 49 }, Case { 90, 9 }, Case { 100, 0 }, Case { 300, 0 } })
    {
        SCOPED_TRACE (c.heldMs);
        NoteRig rig;
        rig.instrument().setOffline (true);
        rig.addGroup ([] (MGroupParams& p) {
            p.releaseTrigger = 1;
            p.releaseTriggerDecayMs = 100.0f;
        });
        // A sample for each expected velocity tells the velocity it was started with.
        std::map<int, const MSample*> layers;
        for (const int v : { 0, 9, 49, 79, 99 })
        {
            TestSample layer;
            // Each layer answers a single velocity, so a result that is off by one starts no
            // sample and fails the comparison.
            layer.lowVelocity = layer.highVelocity = v;
            layer.frames = 64;
            layers[v] = &rig.addSample (*rig.instrument().groupAt (0), layer);
        }

        // No played group is needed: the note's velocity and start time are enough for its
        // note-off to start a release sample.
        rig.noteOn (60, 100);
        // For 20 ms this renders 883 frames, or 20.02 ms, which leaves 79.98 of the velocity and
        // truncates to 79. Held for 100 ms or longer, the result stays at 0 and does not turn
        // negative.
        rig.render (441 * c.heldMs / 10 + 1);
        const double before = testAccess (rig.instrument()).nowMs();
        rig.noteOff (60);
        rig.render (1);
        EXPECT_EQ (rig.startedSince (before), (std::vector<const MSample*> { layers.at (c.velocity) }));
    }
}

TEST (NoteRelease, NoReleaseTriggerWhileThePedalIsDownNorWhenItLifts)
{
    ReleaseTriggerRig rig (0.0f);
    rig.controller (64, 127);
    rig.play (60, 100);
    const double before = testAccess (rig.instrument()).nowMs();
    rig.noteOff (60);
    rig.render (8);
    rig.controller (64, 0);
    rig.render (8);
    // The note-off under the pedal starts no release sample, and lifting the pedal does not make
    // up for it; it only releases the held voice.
    EXPECT_TRUE (rig.startedSince (before).empty());
    ASSERT_EQ (rig.activeVoices().size(), 1u);
    EXPECT_TRUE (rig.activeVoices()[0]->isReleasing());
}

TEST (NoteRelease, StartingAChokedSampleKillsTheSoundingSamplesOfItsChokeGroup)
{
    NoteRig rig;
    auto& group = rig.addGroup();
    TestSample closedHat, openHat, other;
    closedHat.lowKey = closedHat.highKey = 42;
    closedHat.chokeGroup = 1;
    openHat.lowKey = openHat.highKey = 46;
    openHat.chokeGroup = 1;
    other.lowKey = other.highKey = 36;
    other.chokeGroup = 2;
    rig.addSample (group, closedHat);
    rig.addSample (group, openHat);
    rig.addSample (group, other);

    // Keys 46 and 42 share choke group 1, while key 36 is in group 2. Starting 42 last must
    // therefore end 46 but neither 36 nor the new voice itself.
    rig.play (46);
    rig.play (36);
    rig.play (42);
    const auto voices = rig.activeVoices();
    ASSERT_EQ (voices.size(), 3u);
    EXPECT_EQ (voices[0]->note(), 46);
    EXPECT_TRUE (voices[0]->isReleasing());
    EXPECT_FALSE (voices[1]->isReleasing());
    EXPECT_FALSE (voices[2]->isReleasing());
}

TEST (NoteRelease, ReleaseVoicesReleasesHeldOrAllVoicesSlowlyOrFast)
{
    struct Case
    {
        bool heldOnly, fast;
        bool heldReleased, freeReleased;
    };
    for (const Case c : { Case { true, false, true, false }, Case { false, false, true, true }, Case { false, true, true, true } })
    {
        SCOPED_TRACE (c.heldOnly * 10 + c.fast);
        OneGroupRig rig;
        // With the pedal down, note 60 has had its note-off and is held, while note 62 still has
        // its key down. These are the two kinds of voice that heldOnly tells apart.
        rig.controller (64, 127);
        rig.play (60);
        rig.noteOff (60);
        rig.play (62);
        rig.render (4);
        const auto voices = rig.activeVoices();
        ASSERT_EQ (voices.size(), 2u);

        // The call acts at once, without a queued event, so the voices can be checked before the
        // next render.
        rig.instrument().releaseVoices (c.heldOnly, c.fast);
        EXPECT_EQ (voices[0]->isReleasing(), c.heldReleased);
        EXPECT_EQ (voices[1]->isReleasing(), c.freeReleased);
        if (c.fast)
        {
            rig.render (64); // a kill fades within 44 samples; the release takes 100 ms
            EXPECT_TRUE (rig.activeVoices().empty());
        }
    }
}
