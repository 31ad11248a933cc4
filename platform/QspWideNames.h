// Windows' file functions take wide-character names; paths cross into the
// platform layer as UTF-8.
#pragma once

#if defined(_WIN32)
 #include <string>

namespace qsp
{
/** The UTF-8 path as the wide-character name Windows' file functions take. */
std::wstring widen (const std::string& utf8);
} // namespace qsp
#endif
