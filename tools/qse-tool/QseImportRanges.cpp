#include "QseImportRanges.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qse
{
std::vector<KeyRange> rangesBetweenRoots (const std::vector<int>& roots)
{
    std::vector<KeyRange> ranges;
    for (std::size_t i = 0; i < roots.size(); ++i)
    {
        const int low = i == 0 ? 0 : ranges.back().second + 1;
        const int high = i + 1 == roots.size() ? 127 : roots[i] + (roots[i + 1] - roots[i] - 1) / 2;
        ranges.emplace_back (low, high);
    }
    return ranges;
}

std::vector<KeyRange> evenVelocityLayers (int count)
{
    std::vector<KeyRange> ranges;
    for (int i = 0; i < count; ++i)
        ranges.emplace_back (i == 0 ? 0 : 128 * i / count, 128 * (i + 1) / count - 1);
    return ranges;
}

std::vector<KeyRange> settledVelocityWindows (const std::vector<std::pair<double, double>>& windows)
{
    std::vector<KeyRange> ranges;
    for (const auto& [low, high] : windows)
        ranges.emplace_back (std::clamp ((int) std::ceil (low * 127.0 - 1e-9), 0, 127),
                             std::clamp ((int) std::floor (high * 127.0 + 1e-9), 0, 127));

    // Walk the windows from the softest; file order settles equal starts.
    std::vector<std::size_t> order (ranges.size());
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (auto a, auto b) { return ranges[a].first < ranges[b].first; });

    int next = 0; // the softest velocity no window holds yet
    std::size_t previous = ranges.size();
    for (const auto index : order)
    {
        auto& range = ranges[index];
        if (range.second < next || range.first > range.second)
        {
            range = { 1, 0 }; // wholly inside earlier windows
            continue;
        }
        if (range.first > next && previous < ranges.size())
            ranges[previous].second = range.first - 1; // a hole goes to the window below
        range.first = previous < ranges.size() ? std::max (range.first, next) : 0;
        next = range.second + 1;
        previous = index;
    }
    if (previous < ranges.size())
        ranges[previous].second = 127;
    return ranges;
}
} // namespace qse
