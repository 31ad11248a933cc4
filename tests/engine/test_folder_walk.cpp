// The platform's folder walk: regular files only, each folder once however many
// links lead to it, no pseudo file systems, and its limits.
#include "platform/QspFolderWalk.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace qsptest;

namespace
{
/** How often the walk met each file name. */
std::map<std::string, int> namesMet (const std::string& folder, const qsp::FolderWalkLimits& limits = {})
{
    std::map<std::string, int> met;
    // Counting by bare name makes a file met twice show up as 2, which a set of names would hide.
    // The visitor returns true throughout, so only the limits can end this walk early.
    qsp::walkRegularFiles (folder, [&] (const std::string&, const std::string& name)
    {
        ++met[name];
        return true;
    }, limits);
    return met;
}
} // namespace

TEST (FolderWalk, MeetsEachFolderOnceHoweverManyLinksLeadThere)
{
    TempFolder folder;
    std::filesystem::create_directories (folder.path() / "real" / "inner");
    folder.write ("real/inner/a.wav", { 1 });
    // There are two ways to loop or repeat here: "alias" is a second way into "real", and "up"
    // holds "..", which from real/inner leads back to "real". A walk that did not remember folders
    // would count a.wav more than once.
    std::filesystem::create_directory_symlink (folder.path() / "real", folder.path() / "alias");
    std::filesystem::create_directory_symlink ("..", folder.path() / "real" / "inner" / "up");

    const auto met = namesMet (utf8Path (folder.path()));
    EXPECT_EQ (met, (std::map<std::string, int> { { "a.wav", 1 } }));
}

TEST (FolderWalk, MeetsOnlyRegularFiles)
{
    TempFolder folder;
    folder.write ("plain.wav", { 1 });
    // The pipe also ends in .wav, so only its file type can keep it out.
    ASSERT_EQ (::mkfifo (folder.pathOf ("pipe.wav").c_str(), 0600), 0);
    // A link counts as what it points to: link.wav is met under its own name beside its target,
    // while dangling.wav has no target and is left out.
    std::filesystem::create_symlink (folder.path() / "plain.wav", folder.path() / "link.wav");
    std::filesystem::create_symlink (folder.path() / "nowhere.wav", folder.path() / "dangling.wav");

    const auto met = namesMet (utf8Path (folder.path()));
    EXPECT_EQ (met, (std::map<std::string, int> { { "link.wav", 1 }, { "plain.wav", 1 } }));
}

TEST (FolderWalk, NeverEntersThePseudoFileSystems)
{
    TempFolder folder;
    // Links to folders are followed elsewhere, so these two check that the ban holds for a link's
    // target as well as for a starting folder given directly below.
    std::filesystem::create_directory_symlink ("/dev/fd", folder.path() / "fd");
    std::filesystem::create_directory_symlink ("/proc/self", folder.path() / "self");
    EXPECT_TRUE (namesMet (utf8Path (folder.path())).empty());
    for (const char* pseudo : { "/dev", "/proc", "/sys", "/proc/self/fd", "/sys/kernel" })
        EXPECT_EQ (qsp::walkRegularFiles (pseudo, [] (const std::string&, const std::string&) { return true; }), 0) << pseudo;
}

TEST (FolderWalk, StopsAtItsEntryLimit)
{
    TempFolder folder;
    std::filesystem::create_directories (folder.path() / "sub");
    for (int i = 0; i < 20; ++i)
        folder.write ("sub/" + std::to_string (i) + ".wav", { 1 });

    int met = 0;
    // The return value counts entries read, folders included, so it can exceed the number of
    // visits: 8 entries less "sub" leaves 7 files.
    const auto read = qsp::walkRegularFiles (utf8Path (folder.path()), [&] (const std::string&, const std::string&)
    {
        ++met;
        return true;
    }, { qsp::limits::maxFolderDepth, 8 });
    EXPECT_EQ (read, 8);   // "sub" and seven of its files
    EXPECT_EQ (met, 7);
}

TEST (FolderWalk, EndsWhenTheVisitorSaysSo)
{
    TempFolder folder;
    for (int i = 0; i < 5; ++i)
        folder.write (std::to_string (i) + ".wav", { 1 });
    int met = 0;
    // The first call returns 1 < 2 and goes on; the second returns 2 < 2, false, and no third call
    // may follow.
    qsp::walkRegularFiles (utf8Path (folder.path()), [&] (const std::string&, const std::string&) { return ++met < 2; });
    EXPECT_EQ (met, 2);
}
