// Path rules as pure functions over a separator style, so that both the Windows
// rules and their POSIX equivalents can be exercised on any machine.
#pragma once

#include <optional>
#include <string>

namespace qsp
{
enum class PathStyle
{
    windows, // '\\' separates; "X:" and a leading '\\' make a path absolute
    posix    // '/' separates; a leading '/' makes a path absolute
};

PathStyle nativePathStyle();
char separatorOf (PathStyle style);

/** The text after the last separator, up to its last dot when that dot follows the
    separator; the whole text after the separator otherwise. */
std::string moduleBaseName (const std::string& modulePath, PathStyle style);

/** The text after the last separator of a stored path, or nothing when it has none.
    Stored sample paths come from Windows, so on POSIX both '/' and '\\' separate;
    the Windows style knows only '\\'. */
std::optional<std::string> textAfterLastSeparator (const std::string& path, PathStyle style);

/** The folder of the module, a separator, the module's base name and ".instruments". */
std::string defaultLibraryFolder (const std::string& modulePath, PathStyle style);
} // namespace qsp
