#pragma once

#include <string>

namespace MDefaultLayout
{
/** The built-in player layout used by every instrument that carries none of its own. */
const std::string& text();
} // namespace MDefaultLayout
