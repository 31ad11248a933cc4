// Host calls that walk the instrument's model while a load replaces it. The test
// hooks hold the load just before it begins replacing the model and let it go
// inside the host call, between its look at the load and its walk, then give the
// load time to tear the old model down: the window of the race, as wide as it
// gets. Each case runs in a child process with a time limit, so a crash or a hang
// is a failed test. And the editor made after a failed load asks for the last good
// instrument without holding the framework's editor lock.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

#include <unistd.h>

using namespace qsptest;

namespace
{
constexpr unsigned childTimeLimitSeconds = 60;
constexpr int groupCount = 8;
constexpr int loadLimitMs = 45000;
constexpr auto loadStartWait = std::chrono::milliseconds (300);
constexpr auto tearDownTime = std::chrono::milliseconds (30);

struct HostCallCase
{
    const char* name;
    std::function<void (CQSP&)> call;
};

void PrintTo (const HostCallCase& c, std::ostream* out)
{
    *out << c.name;
}

bool waitFor (const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** An instrument of several groups of embedded samples. */
qse::InstrumentEntry slowInstrument()
{
    auto instrument = smallInstrument (true);
    instrument.params.polyphonySetting = 64;
    for (int g = 0; g < groupCount; ++g)
    {
        auto group = qse::newGroup ("G" + std::to_string (g));
        for (int s = 0; s < 8; ++s)
            group.samples.push_back (recordSample ("", 1024));
        instrument.groups.push_back (std::move (group));
    }
    return instrument;
}

/** Runs the host call inside the widened window; exits 0 when the load waited for it. */
[[noreturn]] void raceOneLoad (const HostCallCase& c)
{
    alarm (childTimeLimitSeconds);
    TempFolder folder;
    FakeDialogs dialogs;
    const auto path = juce::String::fromUTF8 (writeQse (folder.pathOf ("slow.qse"), slowInstrument()).c_str());

    CQSP plugin;
    plugin.dialogs = &dialogs;
    plugin.prepareToPlay (48000.0, 128);

    std::atomic<bool> loadHeld { false }, loadReleased { false }, replacedDuringCall { false };
    plugin.raceHooks.beforeReplacingModel = [&]
    {
        loadHeld = true;
        waitFor ([&] { return loadReleased.load(); }, std::chrono::seconds (10));
    };
    plugin.raceHooks.afterModelCheck = [&]
    {
        if (! loadHeld || loadReleased)
            return;
        loadReleased = true;
        replacedDuringCall = waitFor ([&] { return plugin.isReplacingModel(); }, loadStartWait);
        if (replacedDuringCall)
            std::this_thread::sleep_for (tearDownTime);
    };

    plugin.loadInstrument (-1, path, {}, false);
    if (! waitFor ([&] { return loadHeld.load(); }, std::chrono::seconds (10)))
    {
        std::fprintf (stderr, "the load never started\n");
        std::_Exit (2);
    }
    c.call (plugin);
    loadReleased = true;
    if (! pumpMessagesUntil ([&] { return plugin.loaderPool.getNumJobs() == 0; }, loadLimitMs))
    {
        std::fprintf (stderr, "the load did not end\n");
        std::_Exit (4);
    }

    if (replacedDuringCall)
    {
        std::fprintf (stderr, "a load replaced the model while %s walked it\n", c.name);
        std::_Exit (1);
    }
    if (! plugin.lastLoadSucceeded || plugin.instrument.groupCount() != groupCount)
    {
        std::fprintf (stderr, "the load did not end with the instrument\n");
        std::_Exit (3);
    }
    std::exit (0);
}

class HostCallsDuringLoads : public ::testing::TestWithParam<HostCallCase>
{
protected:
    IsolatedSettings settings;
};
} // namespace

TEST_P (HostCallsDuringLoads, TheLoadWaitsUntilTheCallHasWalkedTheModel)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (raceOneLoad (GetParam()), ::testing::ExitedWithCode (0), "");
}

INSTANTIATE_TEST_SUITE_P (
    Calls, HostCallsDuringLoads,
    ::testing::Values (HostCallCase { "PrepareToPlay", [] (CQSP& p) { p.prepareToPlay (96000.0, 256); } },
                       HostCallCase { "Reset", [] (CQSP& p) { p.reset(); } }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST (EditorAfterAFailedLoad, BringsBackTheLastGoodInstrumentOnceItIsMade)
{
    // The request waits until the framework has let go of the editor lock it holds
    // while making the editor: a host thread's request holds the request lock and
    // reaches for the editor lock, so asking from inside would lock the two up.
    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    const auto good = juce::String::fromUTF8 (writeQse (folder.pathOf ("good.qse"), groupedInstrument ("Good", 2)).c_str());
    const auto broken = juce::String::fromUTF8 (folder.write ("broken.qse", { 'Q', 'S', 'E', ' ', 1, 2 }).c_str());

    CQSP plugin;
    plugin.dialogs = &dialogs;
    plugin.loadInstrument (-1, good, {}, false);
    ASSERT_TRUE (waitForLoads (plugin));
    plugin.loadInstrument (-1, broken, {}, false);
    ASSERT_TRUE (waitForLoads (plugin));
    ASSERT_FALSE (plugin.lastLoadSucceeded);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    EXPECT_EQ (plugin.loaderPool.getNumJobs(), 0) << "no request from inside the making of the editor";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return plugin.lastLoadSucceeded && ! plugin.isLoading; }));
    ASSERT_TRUE (waitForLoads (plugin));
    EXPECT_EQ (plugin.getCurrentInstrumentPath(), good);
    editor.reset();
}
