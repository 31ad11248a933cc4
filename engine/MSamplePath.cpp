/*
 * Works on text alone and never looks at the disk: separators are unified, the leading climbs are
 * counted off against the folder of base, and what remains of the name is appended.
 */
#include "engine/MSamplePath.h"

#include <algorithm>

std::string resolveSamplePath (const std::string& storedName, const std::string& base, qsp::PathStyle style)
{
    const char separator = qsp::separatorOf (style);
    std::string name = storedName;
    if (style == qsp::PathStyle::posix)
        std::replace (name.begin(), name.end(), '\\', '/');

    if (name.empty() || (! base.empty() && base[0] == '.') || name[0] == separator
        || (name.size() > 1 && name[1] == ':'))
        return name;

    if (style == qsp::PathStyle::windows)
        std::replace (name.begin(), name.end(), '/', '\\');

    // A file named without a folder lies in the current one, which the name is relative to.
    const auto folderEnd = base.rfind (separator);
    if (folderEnd == std::string::npos)
        return name;

    const std::string up { '.', '.', separator };
    int climbs = 0;
    std::size_t afterLast = 0;
    for (auto found = name.find (up); found != std::string::npos; found = name.find (up, found + up.size()))
    {
        ++climbs;
        afterLast = found + up.size();
    }
    // Without a climb afterLast is 0 and nothing is erased.
    name.erase (0, afterLast);

    std::string folder = base.substr (0, folderEnd);
    for (int i = 0; i < climbs; ++i)
    {
        const auto last = folder.rfind (separator);
        // Climbs beyond the first path component are ignored: "C:\x\i.q" with "..\..\..\s.wav"
        // stops at "C:" and gives "C:\s.wav".
        if (last == std::string::npos)
            break;
        folder.erase (last);
    }

    return folder + separator + name;
}
