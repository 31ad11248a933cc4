// The instrument's entry points for control threads: the view of the groups, the
// copies of the texts, and the thread roles its debug checks are made of.
#include "support/QseFixture.h"
#include "support/TempFolder.h"

#include "engine/MInstrument.h"
#include "engine/MThreadRole.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace qsptest;

namespace
{
// Exercises what control threads may do with an instrument while it loads or renders. Most cases
// write a small file of four groups, load it, and look at the groups through a view, a scoped
// object that must be asked whether it is available before its groups are used. While a load runs
// the view is empty, and afterwards it shows the complete model. The last cases cover the thread
// roles, scoped marks from which debug builds detect calls made from the wrong thread or under a
// held view.
constexpr int groupsInFile = 4;
constexpr int samplesPerGroup = 3;

/** groupsInFile groups "G0".., each with samplesPerGroup embedded samples. */
std::string writeGroups (TempFolder& folder)
{
    // The samples are embedded in the instrument file, so no WAV files have to exist beside it.
    auto description = smallInstrument (true);
    for (int g = 0; g < groupsInFile; ++g)
    {
        auto group = qse::newGroup ("G" + std::to_string (g));
        for (int s = 0; s < samplesPerGroup; ++s)
            group.samples.push_back (recordSample ("s" + std::to_string (s) + ".wav", 64));
        description.groups.push_back (group);
    }
    return writeQse (folder.pathOf ("groups.qse"), description);
}

/** What a view on another thread showed when the loader reported its progress. */
class ViewDuringLoad : public RecordingDelegate
{
public:
    explicit ViewDuringLoad (MInstrument& instrumentToView) : instrument (instrumentToView) {}

    bool onLoadProgress (float fraction, const std::string& group, const std::string& sample) override
    {
        // The view is taken on a second thread, as a control thread would do it. The join keeps
        // the load waiting in this callback, so viewGroups() has to return at once: if it waited
        // for the load to end, neither would finish. The join also lets seen be used without a
        // lock.
        std::thread viewer ([this]
        {
            const auto groups = instrument.viewGroups();
            seen.push_back ({ groups.available(), groups.count(), groups.at (0) != nullptr, groups.begin() == groups.end() });
        });
        viewer.join();
        return RecordingDelegate::onLoadProgress (fraction, group, sample);
    }

    // Plain values copied out of the view, which itself ends with the viewer thread's function.
    struct Seen
    {
        bool available;
        int count;
        bool firstGroup;
        bool emptyRange;
    };
    std::vector<Seen> seen;

private:
    // Only a reference, so the instrument must outlive every report made to this delegate.
    MInstrument& instrument;
};
} // namespace

TEST (InstrumentSeam, AViewShowsTheGroupsInOrderWithTheCurrentOne)
{
    TempFolder folder;
    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeGroups (folder)));

    auto groups = instrument.viewGroups();
    ASSERT_TRUE (groups.available());
    ASSERT_EQ (groups.count(), groupsInFile);
    int index = 0;
    for (const auto& group : groups)
    {
        EXPECT_EQ (group->name, "G" + std::to_string (index));
        // Iterating and indexing have to lead to the same group objects, not to copies.
        EXPECT_EQ (group.get(), groups.at (index));
        ++index;
    }
    EXPECT_EQ (index, groupsInFile);
    EXPECT_EQ (groups.at (groupsInFile), nullptr);
    EXPECT_EQ (groups.at (-1), nullptr);

    EXPECT_EQ (groups.currentIndex(), 0);
    // Selecting through the view changes the instrument's current group and returns it, so the
    // caller need not look it up again.
    EXPECT_EQ (groups.select (2), groups.at (2));
    EXPECT_EQ (groups.current(), groups.at (2));
    EXPECT_EQ (groups.currentIndex(), 2);
    // As the state restores it: an index with no group leaves none current.
    EXPECT_EQ (groups.select (groupsInFile), nullptr);
    EXPECT_EQ (groups.current(), nullptr);
    EXPECT_EQ (groups.currentIndex(), -1);
}

TEST (InstrumentSeam, AViewIsEmptyAndUnavailableWhileALoadReadsTheGroups)
{
    TempFolder folder;
    const auto file = writeGroups (folder);
    MInstrument instrument;
    ViewDuringLoad delegate (instrument);
    instrument.setDelegate (&delegate);
    ASSERT_TRUE (instrument.load (file));

    // Without a single report the loop below would pass while checking nothing.
    ASSERT_FALSE (delegate.seen.empty());
    for (const auto& seen : delegate.seen)
    {
        EXPECT_FALSE (seen.available);
        EXPECT_EQ (seen.count, 0);
        EXPECT_FALSE (seen.firstGroup);
        EXPECT_TRUE (seen.emptyRange);
    }
    const auto groups = instrument.viewGroups();
    EXPECT_TRUE (groups.available());
    EXPECT_EQ (groups.count(), groupsInFile);
}

TEST (InstrumentSeam, ViewsOnAnotherThreadSeeWholeInstrumentsWhileLoadsRun)
{
    TempFolder folder;
    const auto file = writeGroups (folder);
    MInstrument instrument;
    ASSERT_TRUE (instrument.load (file));

    std::atomic<bool> done { false };
    std::atomic<int> walks { 0 }, partial { 0 };
    std::thread viewer ([&]
    {
        while (! done.load())
        {
            const auto groups = instrument.viewGroups();
            // An unavailable view is a normal answer during a load. It is tried again and does not
            // count as a walk.
            if (! groups.available())
                continue;
            int count = 0, samples = 0;
            for (const auto& group : groups)
            {
                ++count;
                samples += group->sampleCount();
            }
            // A whole instrument has 4 groups and 4 * 3 = 12 samples; any other total means that
            // the walk saw a model in the middle of a change.
            if (count != groupsInFile || samples != groupsInFile * samplesPerGroup)
                ++partial;
            ++walks;
        }
    });
    // Loads go on until the viewer has walked between several of them: on a busy
    // machine it may not be scheduled at all during the first few.
    constexpr int minimumLoads = 20, maximumLoads = 20000;
    // At least 20 loads run, then more until three walks are complete. The upper limit ends the
    // loop even if the viewer never gets its turn.
    for (int i = 0; i < maximumLoads && (i < minimumLoads || walks.load() < 3); ++i)
        ASSERT_TRUE (instrument.load (file));
    // The flag has to be set before the join, as the viewer leaves its loop only when it sees it.
    done = true;
    viewer.join();
    EXPECT_GE (walks.load(), 3);
    EXPECT_EQ (partial.load(), 0);
}

TEST (InstrumentSeam, TextsAndThePanelAreCopiesOfWhatWasSet)
{
    MInstrument instrument;
    instrument.setName ("Name");
    instrument.setVendor ("Vendor");
    instrument.setComment ("Comment");
    instrument.setLayoutXml ("<player/>");
    instrument.setBackgroundImage ({ 1, 2, 3 });
    EXPECT_EQ (instrument.name(), "Name");
    EXPECT_EQ (instrument.vendor(), "Vendor");
    EXPECT_EQ (instrument.comment(), "Comment");
    EXPECT_EQ (instrument.layoutXml(), "<player/>");
    EXPECT_EQ (instrument.backgroundImage(), (std::vector<uint8_t> { 1, 2, 3 }));
    // The panel delivers layout and image in one call, so a caller gets both without a change
    // slipping in between two getters.
    const auto panel = instrument.panel();
    EXPECT_EQ (panel.layoutXml, "<player/>");
    EXPECT_EQ (panel.backgroundImage, (std::vector<uint8_t> { 1, 2, 3 }));

    instrument.clear();
    EXPECT_TRUE (instrument.backgroundImage().empty());
    EXPECT_TRUE (instrument.comment().empty());
}

TEST (InstrumentSeam, ThreadRolesHoldForTheirScopeOnTheirThreadOnly)
{
    EXPECT_FALSE (MThreadRole::rendering());
    EXPECT_FALSE (MThreadRole::viewingModel());
    {
        const MThreadRole::Audio outer;
        {
            // Roles nest: the end of the inner scope must not clear the mark that the outer one
            // still needs.
            const MThreadRole::Audio nested;
            EXPECT_TRUE (MThreadRole::rendering());
        }
        EXPECT_TRUE (MThreadRole::rendering()) << "the outer scope still holds";
        EXPECT_FALSE (MThreadRole::viewingModel());

        // Starts as true, so the check passes only if the other thread really wrote its own
        // answer.
        bool otherRendering = true;
        std::thread other ([&] { otherRendering = MThreadRole::rendering(); });
        other.join();
        EXPECT_FALSE (otherRendering);
    }
    EXPECT_FALSE (MThreadRole::rendering());

    MInstrument instrument;
    {
        const auto groups = instrument.viewGroups();
        // In builds without the checks a view leaves no mark, so the expected value is the build's
        // own setting and not simply true.
        EXPECT_EQ (MThreadRole::viewingModel(), MThreadRole::checked) << "a view holds the role where the checks are built";
    }
    EXPECT_FALSE (MThreadRole::viewingModel());
}

TEST (InstrumentSeam, DebugBuildsStopEntryPointsCalledFromTheWrongSide)
{
    if (! MThreadRole::checked)
        GTEST_SKIP() << "release builds compile the checks out";
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Each body runs in a child process, so the abort ends only the child. The text is a pattern
    // searched for in the child's error output, which tells the three checks apart.
    EXPECT_DEATH (
        {
            MInstrument instrument;
            const MThreadRole::Audio rendering;
            instrument.setName ("x");
        },
        "control-thread entry point");
    EXPECT_DEATH (
        {
            MInstrument instrument;
            const auto groups = instrument.viewGroups();
            instrument.setTempo (100.0f, 4);
        },
        "holding a view");
    // Even a getter is refused here, since this thread already holds the view; the caller has to
    // let go of the view first.
    EXPECT_DEATH (
        {
            MInstrument instrument;
            const auto groups = instrument.viewGroups();
            (void) instrument.name();
        },
        "already held");
}
