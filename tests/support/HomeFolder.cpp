/*
 * Swaps two environment variables for paths inside the temporary folder, after saving their old
 * values, and puts them back on destruction.
 */
#include "support/HomeFolder.h"

#include <cstdlib>

namespace qsptest
{
namespace
{
std::optional<std::string> environment (const char* name)
{
    // Copies the text, as a later setenv may invalidate getenv's pointer. An unset variable stays
    // distinct from an empty one.
    if (const char* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}

void restore (const char* name, const std::optional<std::string>& value)
{
    if (value.has_value())
        setenv (name, value->c_str(), 1);
    else
        unsetenv (name);
}
} // namespace

HomeFolder::HomeFolder() : previousHome (environment ("HOME")), previousConfig (environment ("XDG_CONFIG_HOME"))
{
    setenv ("HOME", utf8Path (path()).c_str(), 1);
    setenv ("XDG_CONFIG_HOME", utf8Path (path() / ".config").c_str(), 1);
}

HomeFolder::~HomeFolder()
{
    restore ("HOME", previousHome);
    restore ("XDG_CONFIG_HOME", previousConfig);
}
} // namespace qsptest
