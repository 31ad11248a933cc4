// qse-tool run as a user runs it: `info` on a malformed file says why the player
// cannot load it.
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

using namespace qsptest;

TEST (QseToolInfo, AMalformedFileGetsThePlayersReasonAndAFailingExit)
{
    struct Case
    {
        const char* what;
        std::size_t keptBytes;
        const char* reason;
    };
    // The first cut keeps 6 bytes, so 2 of the version's 4 remain after byte 4. The second sum
    // comes to 634: 632 bytes before the group count and 2 bytes of the count itself.
    const Case cases[] = {
        { "cut inside the version", 6, "version at byte 4: expected 4 bytes, but only 2 bytes remain" },
        { "cut inside the group count", 4 + 4 + 1 + 2 + 10 + 592 + 1 + 4 + 10 + 4 + 2,
          "group count at byte 632: expected 4 bytes, but only 2 bytes remain" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        auto instrument = smallInstrument (true);
        // These texts are pinned because their lengths enter the second case's byte sum; a longer
        // name would move the group count away from byte 632.
        instrument.name = "N";
        instrument.vendor = "Brantwell";
        instrument.comment = "";
        instrument.layout = "<player/>";
        instrument.list = {};
        instrument.image = {};
        auto bytes = readBytes (writeQse (folder.pathOf ("whole.qse"), instrument));
        bytes.resize (c.keptBytes);
        const auto path = folder.write ("cut.qse", bytes);

        const auto run = runTool (folder, QSE_TOOL_PATH, "info cut.qse");
        EXPECT_EQ (run.exitCode, 1) << run.output;
        // Compares the whole of stderr, so an extra line fails too; readPrinted has already
        // dropped any JUCE banner line.
        EXPECT_EQ (run.err, "qse-tool: the player cannot load cut.qse: " + std::string (c.reason) + "\n");
    }
}

TEST (QseToolInfo, AFileThatIsNoInstrumentIsAnError)
{
    TempFolder folder;
    // Two correct bytes of the four-byte mark: a file that ends inside the mark must be refused
    // like one with a wrong mark.
    folder.write ("cut.qse", { 'Q', 'S' });
    const auto run = runTool (folder, QSE_TOOL_PATH, "info cut.qse");
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_EQ (run.err, "qse-tool: \"cut.qse\" is not an instrument file (it does not begin with \"QSE \")\n");
}
