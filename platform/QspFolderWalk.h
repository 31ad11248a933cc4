// A walk through a folder and its subfolders that always ends: it follows links,
// but never into a folder it has already been in (the same device and inode, or
// volume and file index), never into the system's pseudo file systems (/proc,
// /sys, /dev), and stops at its depth and entry limits.
#pragma once

#include "platform/QspLimits.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qsp
{
struct FolderWalkLimits
{
    int maxDepth = limits::maxFolderDepth;
    std::int64_t maxEntries = limits::maxFolderEntriesRead;
};

/** Told of each regular file met, with its UTF-8 path and its name; returns false
    to end the walk. */
using RegularFileVisitor = std::function<bool (const std::string& path, const std::string& name)>;

/** Visits the regular files in the folder (UTF-8 path) and, depth first in the
    order the file system lists them, in its subfolders. Returns the number of
    folder entries read. */
std::int64_t walkRegularFiles (const std::string& folder, const RegularFileVisitor& visit,
                               const FolderWalkLimits& limits = {});
} // namespace qsp
