// Read-ahead hints: they return at once for any path, whatever is found there.
#include "platform/QspReadAhead.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qsptest::TempFolder;

TEST (ReadAhead, HintsReturnForEveryKindOfPath)
{
    TempFolder folder;
    folder.write ("plain.wav", std::vector<std::uint8_t> (8192, 7));
    std::filesystem::create_directory (folder.path() / "folder.wav");
    const auto pipe = folder.pathOf ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);

    for (const char* name : { "plain.wav", "folder.wav", "pipe.wav", "missing.wav" })
    {
        const auto path = folder.pathOf (name);
        auto hint = std::async (std::launch::async, [path] { qsp::adviseWillRead (path, 0, 1 << 20); });
        const bool returned = hint.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
        if (! returned)
            ::close (::open (pipe.c_str(), O_WRONLY | O_NONBLOCK)); // lets a reader blocked on the FIFO go
        EXPECT_TRUE (returned) << name;
    }
}
