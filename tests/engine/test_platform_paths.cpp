// Path rules of the platform layer in both separator styles.
#include "platform/QspPaths.h"
#include "platform/QspPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>

struct LibraryFolderCase
{
    qsp::PathStyle style;
    const char* modulePath;
    const char* baseName;
    const char* libraryFolder;
};

// Runs each row through both functions, so a base name and the folder built from it are checked
// against the same path.
class DefaultLibraryFolder : public ::testing::TestWithParam<LibraryFolderCase>
{
};

TEST_P (DefaultLibraryFolder, IsTheModuleFolderAndBaseName)
{
    const auto& c = GetParam();
    EXPECT_EQ (qsp::moduleBaseName (c.modulePath, c.style), c.baseName);
    EXPECT_EQ (qsp::defaultLibraryFolder (c.modulePath, c.style), c.libraryFolder);
}

// Only the last dot of the last path component starts an extension: "Player.beta.dll" keeps
// "Player.beta". A dot in a folder name does not count, so "My.Plugins\Player" keeps "Player"
// whole.
INSTANTIATE_TEST_SUITE_P (Styles, DefaultLibraryFolder, ::testing::Values (
    LibraryFolderCase { qsp::PathStyle::windows, "C:\\Plugins\\Player.dll", "Player", "C:\\Plugins\\Player.instruments" },
    LibraryFolderCase { qsp::PathStyle::windows, "C:\\Plugins\\Player.beta.dll", "Player.beta", "C:\\Plugins\\Player.beta.instruments" },
    LibraryFolderCase { qsp::PathStyle::windows, "C:\\My.Plugins\\Player", "Player", "C:\\My.Plugins\\Player.instruments" },
    LibraryFolderCase { qsp::PathStyle::posix, "/usr/lib/vst/KELDA-TRACE-V.01.so", "KELDA-TRACE-V.01", "/usr/lib/vst/KELDA-TRACE-V.01.instruments" },
    LibraryFolderCase { qsp::PathStyle::posix, "/home/u/.vst/Player.beta.so", "Player.beta", "/home/u/.vst/Player.beta.instruments" },
    LibraryFolderCase { qsp::PathStyle::posix, "/opt/my.plugins/player", "player", "/opt/my.plugins/player.instruments" }));

TEST (PlatformLayer, ThisModuleIsAnAbsolutePathThatExists)
{
    const auto path = qsp::thisModulePath();
    ASSERT_FALSE (path.empty());
    // A leading slash is the POSIX form of an absolute path, so this check fits POSIX builds only.
    EXPECT_EQ (path.front(), '/');
    auto* file = qsp::openFileUtf8 (path, "rb");
    ASSERT_NE (file, nullptr);
    std::fclose (file);
}

TEST (PlatformLayer, OpenFileLimitCanBeRaisedTo2048)
{
    EXPECT_TRUE (qsp::raiseOpenFileLimit (2048));
}

TEST (PlatformLayer, SemaphoreCountsUpToItsMaximum)
{
    qsp::CountingSemaphore semaphore (0, 3);
    // The count starts at 0 and the timeout is 0, so this has to fail at once instead of waiting
    // for a release.
    EXPECT_FALSE (semaphore.acquireFor (0));
    // Five releases meet a maximum of 3: the last two add nothing, and one acquire then leaves 2.
    for (int i = 0; i < 5; ++i)
        semaphore.release();
    EXPECT_EQ (semaphore.currentCount(), 3);
    EXPECT_TRUE (semaphore.acquireFor (0));
    EXPECT_EQ (semaphore.currentCount(), 2);
}
