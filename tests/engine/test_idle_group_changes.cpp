// Group changes while audio is idle: applied at once by the thread that queues them,
// never while a block renders, and handed back to the audio thread when it runs.
#include "support/NoteRig.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using qsptest::NoteRig;

namespace
{
class CountingDelegate : public QSEDelegate
{
public:
    bool onLoadProgress (float, const std::string&, const std::string&) override { return true; }
    void onGroupsChanged() override { groupChanges.fetch_add (1, std::memory_order_relaxed); }
    void locateMissingSample (const std::string&, char*) override {}
    void onParametersChanged() override {}

    std::atomic<int> groupChanges { 0 };
};

/** A little longer than the engine waits before it counts audio as idle. */
void waitUntilAudioIsIdle()
{
    std::this_thread::sleep_for (std::chrono::milliseconds ((int) MInstrument::audioIdleMs + 50));
}

/** The active list holds each group once, and exactly those whose flag is set. */
void expectConsistent (MInstrument& instrument)
{
    for (int g = 0; g < instrument.groupCount(); ++g)
    {
        const auto* group = instrument.groupAt (g);
        const auto count = std::count (testAccess (instrument).activeGroups().begin(), testAccess (instrument).activeGroups().end(), group);
        EXPECT_EQ (count, group->params.active != 0 ? 1 : 0) << "group " << g;
    }
}
} // namespace

TEST (IdleGroupChanges, ApplyAtOnceWhenNoBlockRanForAWhile)
{
    struct Case
    {
        const char* name;
        bool renderedBefore;
    };
    const Case cases[] = { { "audio never ran", false }, { "audio stopped", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteRig rig;
        auto& instrument = rig.instrument();
        auto& first = rig.addGroup ([] (MGroupParams& p) { p.activation = 5; });
        auto& second = rig.addGroup ([] (MGroupParams& p) { p.activation = 5; });
        const MSample* secondSample = &rig.addSample (second);
        rig.addSample (first);
        CountingDelegate delegate;
        instrument.setDelegate (&delegate);
        if (c.renderedBefore)
        {
            rig.render (4);
            waitUntilAudioIsIdle();
        }

        instrument.postChange ({ EngineChange::Kind::selectOnlyGroup, 1 });
        EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { &second })) << "without a block";
        EXPECT_EQ (second.params.active, 1);
        EXPECT_GT (delegate.groupChanges.load(), 0) << "the editor is told";

        instrument.postChange ({ EngineChange::Kind::activateGroup, 0 });
        instrument.postChange ({ EngineChange::Kind::activateGroup, 7 }); // no such group
        EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { &second, &first }));

        // Audio resumes where the changes left it: nothing is applied twice.
        instrument.postChange ({ EngineChange::Kind::deactivateGroup, 0 });
        rig.noteOn (60);
        const double before = testAccess (instrument).nowMs();
        rig.render (4);
        EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { &second }));
        EXPECT_EQ (rig.startedSince (before), (std::vector<const MSample*> { secondSample }));
        expectConsistent (instrument);
        instrument.setDelegate (nullptr);
    }
}

TEST (IdleGroupChanges, AnAudioThreadThatStopsAndStartsNeverAppliesAtTheSameTimeAsTheEditor)
{
    NoteRig rig;
    auto& instrument = rig.instrument();
    for (int g = 0; g < 4; ++g)
        rig.addSample (rig.addGroup ([] (MGroupParams& p) { p.activation = 5; }));

    // Audio in bursts of blocks with idle gaps between, while the editor keeps
    // changing groups: its changes land in the blocks and in the gaps.
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        for (int burst = 0; burst < 3; ++burst)
        {
            for (int block = 0; block < 50; ++block)
            {
                rig.render (64);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            waitUntilAudioIsIdle();
        }
        running = false;
    });

    int round = 0;
    for (; running.load(); ++round)
    {
        const auto kind = round % 3 == 0 ? EngineChange::Kind::activateGroup
                        : round % 3 == 1 ? EngineChange::Kind::deactivateGroup
                                         : EngineChange::Kind::selectOnlyGroup;
        instrument.postChange ({ kind, round % 4 });
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    audio.join();
    EXPECT_GT (round, 10);

    // Audio is idle now: the last change shows at once.
    instrument.postChange ({ EngineChange::Kind::selectOnlyGroup, 2 });
    EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { instrument.groupAt (2) }));
    expectConsistent (instrument);
}
