/*
 * Guards the list of missing samples with one mutex, held for the whole of each call.
 */
#include "engine/MMissingSamples.h"

void MMissingSamples::add (std::string group, std::string path)
{
    const std::lock_guard<std::mutex> guard (lock);
    list.push_back ({ std::move (group), std::move (path) });
}

void MMissingSamples::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    list.clear();
}

std::vector<MMissingSample> MMissingSamples::entries() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // The copy is complete before the guard unlocks, so a later add() or clear() cannot disturb
    // the reader.
    return list;
}

std::size_t MMissingSamples::count() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return list.size();
}
