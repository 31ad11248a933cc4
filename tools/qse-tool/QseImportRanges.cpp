/*
 * Works out inclusive key and velocity ranges from root keys, a layer count or fractional windows,
 * each in one pass from low to high with no shared state.
 */
#include "QseImportRanges.h"

#include <algorithm>
#include <cmath>

namespace qse
{
std::vector<KeyRange> rangesBetweenRoots (const std::vector<int>& roots)
{
    std::vector<KeyRange> ranges;
    for (std::size_t i = 0; i < roots.size(); ++i)
    {
        const int low = i == 0 ? 0 : ranges.back().second + 1;
        // Half the gap, rounded down, goes to the lower root: 48 and 60 give 0 to 53 and 54 to
        // 127.
        const int high = i + 1 == roots.size() ? 127 : roots[i] + (roots[i + 1] - roots[i] - 1) / 2;
        ranges.emplace_back (low, high);
    }
    return ranges;
}

std::vector<KeyRange> evenVelocityLayers (int count)
{
    std::vector<KeyRange> ranges;
    // Three layers give 0 to 41, 42 to 84 and 85 to 127.
    for (int i = 0; i < count; ++i)
        ranges.emplace_back (i == 0 ? 0 : 128 * i / count, 128 * (i + 1) / count - 1);
    return ranges;
}

std::vector<VelocityRun> settledVelocityWindows (const std::vector<std::pair<double, double>>& windows)
{
    std::vector<VelocityRun> runs;
    if (windows.empty())
        return runs;
    for (int velocity = 0; velocity <= 127; ++velocity)
    {
        std::size_t owner = windows.size();
        // The 1e-9 keeps a bound that is a whole velocity from slipping one step through rounding.
        for (std::size_t i = 0; i < windows.size() && owner == windows.size(); ++i)
            if (velocity >= (int) std::ceil (windows[i].first * 127.0 - 1e-9) && velocity <= (int) std::floor (windows[i].second * 127.0 + 1e-9))
                owner = i;
        if (owner == windows.size())
        {
            owner = 0;
            // The strict comparison leaves a tie with the earlier window.
            for (std::size_t i = 1; i < windows.size(); ++i)
                if (std::abs (windows[i].first * 127.0 - velocity) < std::abs (windows[owner].first * 127.0 - velocity))
                    owner = i;
        }
        if (! runs.empty() && runs.back().layer == owner)
            runs.back().high = velocity;
        else
            runs.push_back ({ owner, velocity, velocity });
    }
    return runs;
}
} // namespace qse
