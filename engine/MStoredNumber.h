// The number a named code is stored as: a mode in a parameter block, a binding in
// a layout.
#pragma once

#include <type_traits>

template <typename Code>
constexpr std::underlying_type_t<Code> storedNumber (Code code)
{
    static_assert (std::is_enum_v<Code>);
    return static_cast<std::underlying_type_t<Code>> (code);
}
