// The search for a missing sample always ends: it stays out of the system's pseudo
// file systems, follows no link into a folder it has been in, and goes at most so
// many levels deep. Searches that once ran for ever run in a child with a limit.
#include "ProcessorTestSupport.h"
#include "support/ChildProcess.h"

#include "platform/QspLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <thread>

using namespace qsptest;

namespace
{
constexpr int childSeconds = 60;

struct EndlessSearch
{
    const char* name;
    const char* storedSample;
    /** Links made inside the test's folder: where each lies and where it points. */
    std::vector<std::pair<const char*, const char*>> links;
};

/** Names the case in test listings. */
void PrintTo (const EndlessSearch& c, std::ostream* out)
{
    *out << c.name;
}

class MissingSampleSearch : public ::testing::TestWithParam<EndlessSearch>
{
};

int fail (const char* reason)
{
    std::fprintf (stderr, "%s\n", reason);
    return 1;
}
} // namespace

TEST_P (MissingSampleSearch, EndsAndAsksForTheFolder)
{
    QSP_EXPECT_SUCCEEDS_IN_CHILD (childSeconds, [this]
    {
        IsolatedSettings settings;
        TempFolder folder;
        FakeDialogs dialogs;
        CQSP plugin;
        plugin.dialogs = &dialogs;

        std::filesystem::create_directories (folder.path() / "Samples" / "deeper");
        for (const auto& [where, target] : GetParam().links)
            std::filesystem::create_symlink (target, folder.path() / where);

        auto instrument = smallInstrument (false);
        auto group = qse::newGroup ("only");
        group.samples.push_back (namedSample (GetParam().storedSample));
        instrument.groups.push_back (std::move (group));
        const auto file = writeQse (folder.pathOf ("Samples/instrument.qse"), instrument);

        plugin.loadInstrument (-1, juce::String::fromUTF8 (file.c_str()), {}, false);
        if (! waitForLoads (plugin) || ! plugin.lastLoadSucceeded)
            return fail ("the load did not finish");
        if (dialogs.folderQuestions.size() != 1 || plugin.instrument.groupAt (0)->sampleCount() != 0)
            return fail ("the sample was not looked for, or something was found");
        return 0;
    });
}

INSTANTIATE_TEST_SUITE_P (Paths, MissingSampleSearch, ::testing::Values (
    EndlessSearch { "DevZero", "/dev/zero", {} },
    EndlessSearch { "InsideProc", "/proc/self/status", {} },
    EndlessSearch { "InsideSys", "/sys/kernel/missing.wav", {} },
    EndlessSearch { "LinkIntoDevFd", "missing.wav", { { "Samples/fd", "/dev/fd" } } },
    EndlessSearch { "LinksBackUp", "missing.wav", { { "Samples/again", "." }, { "Samples/deeper/up", "../.." } } }),
    [] (const auto& search) { return std::string (search.param.name); });

struct DepthCase
{
    const char* name;
    int levels; // folders between the stored folder and the file
    bool found;
};

/** Names the case in test listings. */
void PrintTo (const DepthCase& c, std::ostream* out)
{
    *out << c.name;
}

class MissingSampleDepth : public ::testing::TestWithParam<DepthCase>
{
protected:
    MissingSampleDepth() { plugin.dialogs = &dialogs; }

    /** Asks as the instrument does, from a thread that is not the message thread. */
    juce::String locate (const juce::String& samplePath)
    {
        juce::String answer;
        std::atomic<bool> answered { false };
        std::thread loading ([&]
        {
            answer = plugin.locateSampleFolder (samplePath);
            answered = true;
        });
        pumpMessagesUntil ([&] { return answered.load(); });
        loading.join();
        return answer;
    }

    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    CQSP plugin;
};

TEST_P (MissingSampleDepth, IsBoundedBelowTheStoredFolder)
{
    std::string relative = "Deep";
    for (int level = 0; level < GetParam().levels; ++level)
        relative += "/l";
    std::filesystem::create_directories (folder.path() / relative);
    const auto real = folder.write (relative + "/C4.wav", makeWav (WavSpec (16, 1, sineSamples (64, 1, 0.01))));

    const auto answer = locate (juce::String::fromUTF8 (folder.pathOf ("Deep/C4.wav").c_str()));
    EXPECT_EQ (answer, GetParam().found ? juce::String::fromUTF8 (real.c_str()) : juce::String());
    EXPECT_EQ (dialogs.folderQuestions.size(), GetParam().found ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P (Levels, MissingSampleDepth, ::testing::Values (
    DepthCase { "AtTheLimit", qsp::limits::maxFolderDepth, true },
    DepthCase { "BeyondTheLimit", qsp::limits::maxFolderDepth + 1, false }),
    [] (const auto& depth) { return std::string (depth.param.name); });
