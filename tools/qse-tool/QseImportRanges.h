// Key and velocity ranges worked out for imported sounds: keys filled between
// roots, velocities split evenly among layers or settled from windows that
// overlap or leave holes.
#pragma once

#include <utility>
#include <vector>

namespace qse
{
using KeyRange = std::pair<int, int>; // lowest, highest, inclusive

/** For distinct roots in rising order: each reaches halfway to its neighbours, the
    lowest down to 0 and the highest up to 127. */
std::vector<KeyRange> rangesBetweenRoots (const std::vector<int>& roots);

/** Velocities 0 to 127 in count even layers, softest first. */
std::vector<KeyRange> evenVelocityLayers (int count);

/** Velocity windows given as fractions 0 to 1 (in file order) as MIDI ranges that
    neither overlap nor leave holes: lo = ceil(min x 127), hi = floor(max x 127), an
    earlier window keeps what two share, a hole goes to the window below it, and
    the outermost reach 0 and 127. Windows left empty get (1, 0). */
std::vector<KeyRange> settledVelocityWindows (const std::vector<std::pair<double, double>>& windows);
} // namespace qse
