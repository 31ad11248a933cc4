#include "engine/MEventAdmission.h"

#include <algorithm>

namespace
{
using Worth = MEventAdmission::Worth;

constexpr int notesPerChannel = 128;
constexpr int sustainPedal = 64;
constexpr int pedalDownFrom = 64;
constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;

// One key per release that has an effect of its own: a note on a channel, the
// pedal of a channel, and silencing a channel (all sound off and all notes off
// both kill every voice).
constexpr int noteReleaseKeys = 16 * notesPerChannel;
constexpr int pedalReleaseKeys = 16;
static_assert (MQueueTally::releaseKeyCount == noteReleaseKeys + pedalReleaseKeys + 16);

void countDropped (MDroppedEventCounters& dropped, Worth worth)
{
    auto& counter = worth == Worth::controller ? dropped.controllers
                  : worth == Worth::note       ? dropped.notes
                                               : dropped.repeatedReleases;
    counter.fetch_add (1, std::memory_order_relaxed);
}

void add (std::vector<EngineEvent>& queue, const EngineEvent& event, MQueueTally& tally)
{
    queue.push_back (event);
    switch (MEventAdmission::worthOf (event))
    {
        case Worth::controller: ++tally.controllers; break;
        case Worth::note: ++tally.notes; break;
        case Worth::release: tally.releases.set (MEventAdmission::releaseKey (event)); break;
    }
}

/** Drops the oldest queued event of that worth (the tally says there is one) and
    adds the new event in its place at the end. */
void replaceOldest (std::vector<EngineEvent>& queue, Worth worth, const EngineEvent& event, MQueueTally& tally,
                    MDroppedEventCounters& dropped)
{
    const auto oldest = std::find_if (queue.begin(), queue.end(),
                                      [worth] (const EngineEvent& queued) { return MEventAdmission::worthOf (queued) == worth; });
    if (oldest == queue.end())
        return;
    queue.erase (oldest);
    --(worth == Worth::controller ? tally.controllers : tally.notes);
    countDropped (dropped, worth);
    add (queue, event, tally);
}

/** A full queue of releases only. The new release is not needed when the queue
    already carries it out (nothing queued could undo that). Otherwise room is
    made by dropping a release that a later one of the same key repeats: there
    are fewer keys than places, so one always does. */
void admitRelease (std::vector<EngineEvent>& queue, const EngineEvent& event, MQueueTally& tally,
                   MDroppedEventCounters& dropped)
{
    if (tally.releases.test (MEventAdmission::releaseKey (event)))
    {
        countDropped (dropped, Worth::release);
        return;
    }

    std::bitset<MQueueTally::releaseKeyCount> later;
    for (auto i = queue.size(); i-- > 0;)
    {
        const auto key = MEventAdmission::releaseKey (queue[i]);
        if (later.test (key))
        {
            queue.erase (queue.begin() + (std::ptrdiff_t) i);
            countDropped (dropped, Worth::release);
            add (queue, event, tally);
            return;
        }
        later.set (key);
    }
}
} // namespace

MDroppedEvents MDroppedEventCounters::read() const
{
    MDroppedEvents counts;
    counts.controllers = controllers.load (std::memory_order_relaxed);
    counts.notes = notes.load (std::memory_order_relaxed);
    counts.repeatedReleases = repeatedReleases.load (std::memory_order_relaxed);
    return counts;
}

namespace MEventAdmission
{
size_t releaseKey (const EngineEvent& event)
{
    const int type = event.status & 0xF0;
    const int channel = event.status & 0x0F;
    if (type != 0xB0)
        return (size_t) (channel * notesPerChannel + (event.data1 & 0x7F));
    if (event.data1 == sustainPedal)
        return (size_t) (noteReleaseKeys + channel);
    return (size_t) (noteReleaseKeys + pedalReleaseKeys + channel);
}

Worth worthOf (const EngineEvent& event)
{
    switch (event.status & 0xF0)
    {
        case 0x80: return Worth::release;
        case 0x90: return event.data2 == 0 ? Worth::release : Worth::note;
        case 0xB0:
            if ((event.data1 == sustainPedal && event.data2 < pedalDownFrom) || event.data1 == allSoundOff
                || event.data1 == allNotesOff)
                return Worth::release;
            return Worth::controller;
        case 0xA0:
        case 0xD0:
        case 0xE0: return Worth::controller;
        default: return Worth::note;
    }
}

void admit (std::vector<EngineEvent>& queue, size_t capacity, const EngineEvent& event, MQueueTally& tally,
            MDroppedEventCounters& dropped)
{
    if (queue.empty())
        tally = {};
    if (queue.size() < capacity)
    {
        add (queue, event, tally);
        return;
    }

    // The oldest of the least worth gives way, when it is worth less than the new
    // event: of a controller the later values stay, which are the ones that last.
    const auto worth = worthOf (event);
    if (worth > Worth::controller && tally.controllers > 0)
        replaceOldest (queue, Worth::controller, event, tally, dropped);
    else if (worth == Worth::release && tally.notes > 0)
        replaceOldest (queue, Worth::note, event, tally, dropped);
    else if (worth == Worth::release)
        admitRelease (queue, event, tally, dropped);
    else
        countDropped (dropped, worth);
}
} // namespace MEventAdmission
