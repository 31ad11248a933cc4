// Tempo-synchronised delay times: index 1 … 13 of the delay sync settings
// ("1/1" … "1/64", then the triplets "1/2 Triplet (1/3)" … "1/64 Triplet (1/96)").
#pragma once

#include <cstdint>
#include <optional>

/** beatUnit × 60 / tempo / d(index) seconds, where beatUnit × 60 / tempo is a whole
    note when the tempo counts notes of 1/beatUnit. None for index 0 ("Use time"),
    an index outside 1 … 13, or a tempo of 0 or less. */
std::optional<double> noteDivisionSeconds (int32_t index, float tempoBpm, int32_t beatUnit) noexcept;
