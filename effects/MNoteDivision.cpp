/*
 * Divides the length of a whole note by the divisor that the index selects.
 */
#include "effects/MNoteDivision.h"

#include <array>

std::optional<double> noteDivisionSeconds (int32_t index, float tempoBpm, int32_t beatUnit) noexcept
{
    static constexpr std::array<int, 13> divisor { 1, 2, 4, 8, 16, 32, 64, 3, 6, 12, 24, 48, 96 };
    // The negated test also catches a NaN tempo.
    if (index < 1 || index > 13 || ! (tempoBpm > 0.0f))
        return std::nullopt;
    return static_cast<double> (beatUnit) * 60.0 / static_cast<double> (tempoBpm) / divisor[static_cast<size_t> (index - 1)];
}
