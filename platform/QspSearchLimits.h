// How far a walk through the user's folders (the library scan, the search for a
// missing sample) may go, whatever the folders hold.
#pragma once

#include <cstdint>

namespace qsp::SearchLimits
{
/** Folder levels below the starting folder that are still read. */
constexpr int maxFolderDepth = 64;
/** Folder entries read in one walk, over all its folders. */
constexpr std::int64_t maxEntriesRead = 1'000'000;
} // namespace qsp::SearchLimits
