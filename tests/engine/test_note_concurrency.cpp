// Both directions at once: the audio thread plays notes and controllers that write
// the parameter blocks, while a host thread stores the same fields, asks for
// updates and hands over group changes. Run under ThreadSanitizer by the test script.
#include "engine/MRelaxed.h"
#include "support/NoteRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using qsp::relaxedLoad;
using qsp::relaxedStore;
using qsptest::NoteRig;
using qsptest::TestSample;

namespace
{
class AtomicDelegate : public QSEDelegate
{
public:
    bool onLoadProgress (float, const std::string&, const std::string&) override { return true; }
    void onGroupsChanged() override { groupChanges.fetch_add (1, std::memory_order_relaxed); }
    void locateMissingSample (const std::string&, char*) override {}
    void onParametersChanged() override { parameterChanges.fetch_add (1, std::memory_order_relaxed); }

    std::atomic<int> groupChanges { 0 };
    std::atomic<int> parameterChanges { 0 };
};

/** What a host parameter thread and the editor do while audio runs. */
void hostWrites (MInstrument& instrument, const std::atomic<bool>& running, std::atomic<int>& rounds)
{
    for (int round = 0; running.load(); round = rounds.fetch_add (1) + 1)
    {
        relaxedStore (instrument.parameters().gainDb, -(float) (round % 40));
        relaxedStore (instrument.parameters().pan, (float) (round % 3) - 1.0f);
        relaxedStore (instrument.parameters().filterType, round % 3);
        relaxedStore (instrument.parameters().filterCutoff, (float) (round % 10) / 10.0f);
        relaxedStore (instrument.parameters().lfoRateHz, 1.0f + (float) (round % 5));
        relaxedStore (instrument.parameters().lfoDepth, (float) (round % 2) * 0.1f);
        instrument.updateParameters();

        const int groupIndex = round % 3;
        {
            const auto groups = instrument.viewGroups();
            if (auto* group = groups.at (groupIndex))
            {
                relaxedStore (group->params.attackScale, (float) (round % 4) * 0.5f);
                relaxedStore (group->params.gainDb, -(float) (round % 20));
                relaxedStore (group->params.muted, round % 7 == 0 ? 1 : 0);
            }
        }
        instrument.requestGroupUpdate (groupIndex);

        const auto kind = round % 3 == 0 ? EngineChange::Kind::activateGroup
                        : round % 3 == 1 ? EngineChange::Kind::deactivateGroup
                                         : EngineChange::Kind::selectOnlyGroup;
        instrument.postChange ({ kind, groupIndex });
        instrument.addEvent (0x90, 0, 48 + round % 24, round % 2 == 0 ? 100 : 0, 0); // the editor's keyboard

        // The editor reads what the audio thread writes.
        for (int g = 0; g < 3; ++g)
        {
            const auto groups = instrument.viewGroups();
            (void) relaxedLoad (groups.at (g)->params.active);
        }
        (void) relaxedLoad (instrument.parameters().reverbSend);
        // A few hundred changes per second, as from a host automating; a flood would
        // only fill the bounded queues.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}
} // namespace

class ConcurrencyNotes : public testing::TestWithParam<bool>
{
};

TEST_P (ConcurrencyNotes, ControllersOnTheAudioThreadAndHostWritesDoNotRace)
{
    NoteRig rig (32, GetParam());
    AtomicDelegate delegate;
    auto& instrument = rig.instrument();
    instrument.setDelegate (&delegate);
    rig.addGroup();
    rig.addGroup ([] (MGroupParams& p) {
        p.activation = 3;
        p.switchController = 20;
        p.switchHigh = 63;
    });
    rig.addGroup ([] (MGroupParams& p) {
        p.activation = 5;
        p.selection = 2;
    });
    TestSample looped;
    looped.loopMode = 2;
    looped.frames = 10000; // longer than a stream buffer
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 2; ++s)
            rig.addSample (*instrument.groupAt (g), looped);

    std::atomic<bool> running { true };
    std::atomic<int> hostRounds { 0 };
    std::thread host (hostWrites, std::ref (instrument), std::cref (running), std::ref (hostRounds));

    static constexpr int controllers[] = { 1, 7, 8, 10, 11, 20, 64, 72, 73, 74, 75, 76, 91, 123 };
    // Both sides keep going until each has done its share alongside the other.
    for (int block = 0; block < 400 || hostRounds.load() < 300; ++block)
    {
        const int controller = controllers[block % std::size (controllers)];
        rig.controller (controller, (block * 37) % 128, block % 64);
        rig.noteOn (36 + block % 48, 1 + block % 127, (block * 7) % 64);
        rig.noteOff (36 + (block + 5) % 48, (block * 11) % 64);
        instrument.addEvent (0xE0, 0, block % 128, (block * 3) % 128, block % 64);
        rig.render (64);
    }

    running = false;
    host.join();
    rig.render (64);

    // The active list and the groups' flags still tell the same story.
    for (int g = 0; g < instrument.groupCount(); ++g)
        EXPECT_EQ (instrument.groupAt (g)->params.active, instrument.isGroupActive (instrument.groupAt (g)) ? 1 : 0);
    EXPECT_GT (delegate.parameterChanges.load(), 0);
    EXPECT_GT (delegate.groupChanges.load(), 0);
    instrument.setDelegate (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Voices, ConcurrencyNotes, testing::Bool(),
                          [] (const testing::TestParamInfo<bool>& info) { return info.param ? "Streaming" : "Memory"; });
