/*
 * Walks a folder tree depth first and hands its regular files to a visitor until the tree, the
 * entry limit or the visitor ends it. enters decides whether a folder may be read and records its
 * key; readFolder lists it and calls itself for subfolders. The seen keys, the entry count and the
 * finished flag are shared by the whole recursion, so a stop deep down also ends the listings
 * above it. Since links are followed, a folder is recognised by its key and not by its path.
 */
#include "platform/QspFolderWalk.h"
#include "platform/QspWideNames.h"

#include <set>
#include <utility>

#if defined(_WIN32)
 #include <windows.h>
 #include <vector>
#else
 #include <dirent.h>
 #include <sys/stat.h>
#endif

namespace qsp
{
namespace
{
using FolderKey = std::pair<std::uint64_t, std::uint64_t>;

#if defined(_WIN32)
std::string narrow (const wchar_t* wide)
{
    const int length = WideCharToMultiByte (CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> utf8 ((size_t) (length > 0 ? length : 1), '\0');
    if (length > 0)
        WideCharToMultiByte (CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
    return utf8.data();
}

/** The folder's volume and file index (through any link); false when it cannot be opened. */
bool folderKeyOf (const std::string& path, FolderKey& key)
{
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. As the flag for opening a
    // reparse point itself is not given, a link leads to its target, whose key is then read.
    const HANDLE folder = CreateFileW (widen (path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = GetFileInformationByHandle (folder, &info) != 0;
    CloseHandle (folder);
    // The index comes in two 32-bit halves: high 1 and low 5 make 4294967301.
    key = { info.dwVolumeSerialNumber, ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow };
    return known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
#endif

// Serves a single walk, as its counters are not reset. It keeps a reference to the visitor, which
// must outlive it.
class FolderWalk
{
public:
    FolderWalk (const RegularFileVisitor& visitor, const FolderWalkLimits& walkLimits)
        : visit (visitor), limits (walkLimits)
    {
#if ! defined(_WIN32)
        // The root's device is the yardstick. A pseudo folder on another device bars that whole
        // device; one on the root's own device bars only itself, or the entire root file system
        // would be shut out.
        struct stat root {};
        const bool rootKnown = ::stat ("/", &root) == 0;
        for (const char* pseudo : { "/proc", "/sys", "/dev" })
        {
            struct stat status {};
            if (::stat (pseudo, &status) != 0)
                continue;
            pseudoFolders.insert ({ (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino });
            // A file system of its own: nothing on that device is entered.
            if (rootKnown && status.st_dev != root.st_dev)
                pseudoDevices.insert ((std::uint64_t) status.st_dev);
        }
#endif
    }

    void walk (const std::string& folder)
    {
        // The starting folder passes the same test as the others: a walk started at /proc reads
        // nothing, and a link back to the start is not entered again.
        FolderKey key;
        if (enters (folder, key))
            readFolder (folder, 0);
    }

    std::int64_t entriesRead = 0;

private:
    bool stopped() const { return finished || entriesRead >= limits.maxEntries; }

#if defined(_WIN32)
    bool enters (const std::string& path, FolderKey& key)
    {
        // insert reports false for a key already present, which is what breaks loops of links.
        return folderKeyOf (path, key) && seen.insert (key).second;
    }

    void readFolder (const std::string& folder, int depth)
    {
        WIN32_FIND_DATAW entry {};
        const HANDLE listing = FindFirstFileW (widen (folder + "\\*").c_str(), &entry);
        if (listing == INVALID_HANDLE_VALUE)
            return;
        // FindFirstFileW has already delivered an entry, so the body runs before the first
        // FindNextFileW. A continue jumps to the loop condition and so still moves on to the next
        // entry.
        do
        {
            const std::wstring wideName = entry.cFileName;
            if (wideName == L"." || wideName == L"..")
                continue;
            ++entriesRead;
            const std::string name = narrow (entry.cFileName);
            const std::string path = folder + "\\" + name;
            FolderKey key;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            {
                // Depth is tested first, so a folder refused for depth is not marked as seen and
                // can still be entered by a shorter route. A maxDepth of 1 reads the starting
                // folder and its direct subfolders.
                if (depth < limits.maxDepth && enters (path, key))
                    readFolder (path, depth + 1);
            }
            else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0 && ! visit (path, name))
            {
                finished = true;
            }
        } while (! stopped() && FindNextFileW (listing, &entry));
        FindClose (listing);
    }
#else
    bool enters (const std::string& path, FolderKey& key)
    {
        struct stat status {};
        if (::stat (path.c_str(), &status) != 0 || ! S_ISDIR (status.st_mode))
            return false;
        key = { (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino };
        if (pseudoDevices.count (key.first) != 0 || pseudoFolders.count (key) != 0)
            return false;
        return seen.insert (key).second;
    }

    void readFolder (const std::string& folder, int depth)
    {
        DIR* listing = ::opendir (folder.c_str());
        if (listing == nullptr)
            return;
        // Avoids a doubled slash when the folder is "/" or was given with a trailing one.
        const std::string prefix = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
        while (! stopped())
        {
            const dirent* entry = ::readdir (listing);
            if (entry == nullptr)
                break;
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // Counted before the stat, so entries that cannot be examined also use up the limit.
            ++entriesRead;

            const std::string path = prefix + name;
            struct stat status {};
            // stat follows links, so a linked file or folder is treated as its target, and a
            // broken link is skipped here.
            if (::stat (path.c_str(), &status) != 0)
                continue;
            if (S_ISDIR (status.st_mode))
            {
                FolderKey key;
                if (depth < limits.maxDepth && enters (path, key))
                    readFolder (path, depth + 1);
            }
            else if (S_ISREG (status.st_mode) && ! visit (path, name))
            {
                finished = true;
            }
        }
        ::closedir (listing);
    }

    std::set<FolderKey> pseudoFolders;
    std::set<std::uint64_t> pseudoDevices;
#endif

    const RegularFileVisitor& visit;
    const FolderWalkLimits limits;
    std::set<FolderKey> seen;
    bool finished = false;
};
} // namespace

std::int64_t walkRegularFiles (const std::string& folder, const RegularFileVisitor& visit, const FolderWalkLimits& limits)
{
    FolderWalk walk (visit, limits);
    walk.walk (folder);
    return walk.entriesRead;
}
} // namespace qsp
