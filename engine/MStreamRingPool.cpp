/*
 * Sorts rings by buffer size, each size with a count of rings handed out and a stack of spares.
 * Taking and giving back move a ring between the two, and the upkeep pass refills the stacks ahead
 * of the next starts.
 */
#include "engine/MStreamRingPool.h"

MStreamRing::MStreamRing (std::size_t bytes)
    : bytesPerBuffer (bytes), storage (new unsigned char[2 * bytes])
{
}

std::unique_ptr<MStreamRing> MStreamRingPool::take (std::size_t bytesPerBuffer)
{
    auto& size = rings[bytesPerBuffer];
    ++size.held;
    if (size.spare.empty())
        return std::make_unique<MStreamRing> (bytesPerBuffer);
    auto ring = std::move (size.spare.back());
    size.spare.pop_back();
    return ring;
}

void MStreamRingPool::giveBack (std::unique_ptr<MStreamRing> ring)
{
    if (ring == nullptr)
        return;
    auto& size = rings[ring->bufferBytes()];
    if (size.held > 0)
        --size.held;
    size.spare.push_back (std::move (ring));
}

void MStreamRingPool::keepSpares()
{
    for (auto& [bytes, size] : rings)
    {
        // With spareRings at 4, ten spares shrink to four when held is 0, but stay ten while one
        // ring is out.
        if (size.held == 0 && size.spare.size() > spareRings)
            size.spare.resize (spareRings);
        while (size.spare.size() < spareRings)
            size.spare.push_back (std::make_unique<MStreamRing> (bytes));
    }
}

std::size_t MStreamRingPool::spareCount() const
{
    std::size_t count = 0;
    for (const auto& entry : rings)
        count += entry.second.spare.size();
    return count;
}
