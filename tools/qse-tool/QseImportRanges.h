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

/** A run of velocities a layer plays. */
struct VelocityRun
{
    std::size_t layer;
    int low, high;
};

/** Velocity windows given as fractions 0 to 1 (in file order) as MIDI ranges that
    neither overlap nor leave holes, as a drum machine picks its layers: each
    velocity belongs to the first window in file order holding it (from
    ceil(min x 127) to floor(max x 127)), one that none holds to the window with the
    nearest min. A layer may get several runs, or none. */
std::vector<VelocityRun> settledVelocityWindows (const std::vector<std::pair<double, double>>& windows);
} // namespace qse
