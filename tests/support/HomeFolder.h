// A fresh home folder for a test: HOME and XDG_CONFIG_HOME point into it while
// the object lives, so nothing a test runs touches the user's own settings.
#pragma once

#include "support/TempFolder.h"

#include <optional>
#include <string>

namespace qsptest
{
class HomeFolder : public TempFolder
{
public:
    /** Points HOME at the new folder and XDG_CONFIG_HOME at its .config. */
    HomeFolder();
    /** Puts both variables back as they were. */
    ~HomeFolder();

private:
    std::optional<std::string> previousHome, previousConfig;
};
} // namespace qsptest
