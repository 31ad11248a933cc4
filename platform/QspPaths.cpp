/*
 * Cuts and joins paths purely as text, without touching the disk. defaultLibraryFolder joins the
 * module's folder to the base name that moduleBaseName cuts out.
 */
#include "platform/QspPaths.h"

namespace qsp
{
PathStyle nativePathStyle()
{
#if defined(_WIN32)
    return PathStyle::windows;
#else
    return PathStyle::posix;
#endif
}

char separatorOf (PathStyle style)
{
    return style == PathStyle::windows ? '\\' : '/';
}

std::string moduleBaseName (const std::string& modulePath, PathStyle style)
{
    const auto separator = modulePath.rfind (separatorOf (style));
    const auto nameStart = separator == std::string::npos ? 0 : separator + 1;
    const auto dot = modulePath.rfind ('.');

    // A dot before nameStart belongs to a folder: in "/a.b/synth" the dot is at 2 and the name
    // starts at 5, so "synth" stays whole.
    if (dot != std::string::npos && dot >= nameStart)
        return modulePath.substr (nameStart, dot - nameStart);

    return modulePath.substr (nameStart);
}

std::optional<std::string> textAfterLastSeparator (const std::string& path, PathStyle style)
{
    const auto separator = path.find_last_of (style == PathStyle::windows ? "\\" : "/\\");
    if (separator == std::string::npos)
        return std::nullopt;
    // A path ending in a separator gives an empty string, not nullopt.
    return path.substr (separator + 1);
}

std::string defaultLibraryFolder (const std::string& modulePath, PathStyle style)
{
    const auto separator = modulePath.rfind (separatorOf (style));
    const auto folder = separator == std::string::npos ? std::string() : modulePath.substr (0, separator);
    return folder + separatorOf (style) + moduleBaseName (modulePath, style) + ".instruments";
}
} // namespace qsp
