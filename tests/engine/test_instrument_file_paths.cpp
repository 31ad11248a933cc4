// Where a stored sample name leads: the Windows rules, and the same rules on POSIX
// with both separators read as separators.
#include "engine/MSamplePath.h"

#include <gtest/gtest.h>

using qsp::PathStyle;

// Resolves each stored name against the path of its instrument file and compares the resulting
// text. No files are created for this, and the style is an argument, so both sets of rules are
// tested on one platform.
TEST (InstrumentFilePaths, StoredNamesResolveAgainstTheInstrumentFile)
{
    struct Case
    {
        PathStyle style;
        const char* name;
        // The path of the instrument file itself, not of its folder.
        const char* base;
        const char* expected;
    };
    // Names with a root are not joined to the base, and surplus ".." steps stop at the root. In
    // a\..\x.wav the step takes a folder off the base and "a" is dropped, so the result lies in
    // Set, where ordinary path normalising would give Inst. An empty name stays empty and does not
    // become the folder.
    const Case cases[] = {
        // An instrument in D:\Lib\Set\Inst.
        { PathStyle::windows, "..\\..\\Samples\\x.wav", "D:\\Lib\\Set\\Inst\\i.qse", "D:\\Lib\\Samples\\x.wav" },
        { PathStyle::windows, "Samples/x.wav", "D:\\Lib\\Set\\Inst\\i.qse", "D:\\Lib\\Set\\Inst\\Samples\\x.wav" },
        { PathStyle::windows, "E:\\x.wav", "D:\\Lib\\Set\\Inst\\i.qse", "E:\\x.wav" },
        { PathStyle::windows, "\\x.wav", "D:\\Lib\\Set\\Inst\\i.qse", "\\x.wav" },
        { PathStyle::windows, "a\\..\\x.wav", "D:\\Lib\\Set\\Inst\\i.qse", "D:\\Lib\\Set\\x.wav" },
        { PathStyle::windows, "", "D:\\Lib\\i.qse", "" },
        { PathStyle::windows, "x.wav", ".\\i.qse", "x.wav" },
        { PathStyle::windows, "..\\..\\..\\..\\x.wav", "D:\\Lib\\i.qse", "D:\\x.wav" },
        { PathStyle::windows, "Samples/x.wav", "i.qse", "Samples\\x.wav" }, // both in the current folder
        // The same instrument in /Lib/Set/Inst.
        { PathStyle::posix, "../../Samples/x.wav", "/Lib/Set/Inst/i.qse", "/Lib/Samples/x.wav" },
        { PathStyle::posix, "..\\..\\Samples\\x.wav", "/Lib/Set/Inst/i.qse", "/Lib/Samples/x.wav" },
        { PathStyle::posix, "Samples/x.wav", "/Lib/Set/Inst/i.qse", "/Lib/Set/Inst/Samples/x.wav" },
        { PathStyle::posix, "Samples\\x.wav", "/Lib/Set/Inst/i.qse", "/Lib/Set/Inst/Samples/x.wav" },
        { PathStyle::posix, "/x.wav", "/Lib/Set/Inst/i.qse", "/x.wav" },
        { PathStyle::posix, "\\x.wav", "/Lib/Set/Inst/i.qse", "/x.wav" },
        { PathStyle::posix, "a/../x.wav", "/Lib/Set/Inst/i.qse", "/Lib/Set/x.wav" },
        { PathStyle::posix, "a\\..\\x.wav", "/Lib/Set/Inst/i.qse", "/Lib/Set/x.wav" },
        { PathStyle::posix, "E:\\x.wav", "/Lib/Set/Inst/i.qse", "E:/x.wav" },
        { PathStyle::posix, "", "/Lib/i.qse", "" },
        { PathStyle::posix, "x.wav", "./i.qse", "x.wav" },
        { PathStyle::posix, "../../../../x.wav", "/Lib/i.qse", "/x.wav" },
        { PathStyle::posix, "..\\x.wav", "i.qse", "../x.wav" },
    };

    for (const auto& c : cases)
    {
        // Names recur under both styles and with several bases, so the trace gives all three
        // inputs.
        SCOPED_TRACE (std::string (c.style == PathStyle::windows ? "windows " : "posix ") + c.name + " in " + c.base);
        EXPECT_EQ (resolveSamplePath (c.name, c.base, c.style), c.expected);
    }
}
