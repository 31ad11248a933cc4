#include "engine/MStreamRingPool.h"

MStreamRing::MStreamRing (std::size_t bytes)
    : bytesPerBuffer (bytes), storage (new unsigned char[2 * bytes])
{
}

std::unique_ptr<MStreamRing> MStreamRingPool::take (std::size_t bytesPerBuffer)
{
    auto& ready = spares[bytesPerBuffer];
    if (ready.empty())
        return std::make_unique<MStreamRing> (bytesPerBuffer);
    auto ring = std::move (ready.back());
    ready.pop_back();
    return ring;
}

void MStreamRingPool::giveBack (std::unique_ptr<MStreamRing> ring)
{
    if (ring != nullptr)
        spares[ring->bufferBytes()].push_back (std::move (ring));
}

void MStreamRingPool::keepSpares()
{
    for (auto& [bytes, ready] : spares)
    {
        if (ready.size() > spareRings)
            ready.resize (spareRings);
        while (ready.size() < spareRings)
            ready.push_back (std::make_unique<MStreamRing> (bytes));
    }
}

std::size_t MStreamRingPool::spareCount() const
{
    std::size_t count = 0;
    for (const auto& entry : spares)
        count += entry.second.size();
    return count;
}
