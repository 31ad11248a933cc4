// Room in a full event queue. The queue holds a fixed number of events per block
// (its storage is reserved once, so the audio thread never allocates); when a
// block brings more, the events that matter least give way: controllers first,
// then notes, and a release (note-off, sustain pedal up, all notes or sound off)
// is never lost, since losing one leaves a note sounding for ever.
#pragma once

#include "engine/EngineEvent.h"

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

/** How many events full queues could not keep, by kind. */
struct MDroppedEvents
{
    /** Controllers other than releases, pitch bend, key and channel pressure. */
    uint64_t controllers = 0;
    /** Note-ons, program changes and anything else. */
    uint64_t notes = 0;
    /** Releases that another queued release of the same note, pedal or channel
        already carries out within the same block. */
    uint64_t repeatedReleases = 0;

    uint64_t total() const { return controllers + notes + repeatedReleases; }
};

/** The counts, written by whoever drops an event and read from any thread. */
class MDroppedEventCounters
{
public:
    MDroppedEvents read() const;

    std::atomic<uint64_t> controllers { 0 }, notes { 0 }, repeatedReleases { 0 };
};

/** What a queue holds, kept beside it by admit so that a full queue is never
    searched in vain: a flood of events costs each one a constant time. */
class MQueueTally
{
public:
    static constexpr int releaseKeyCount = 16 * 128 + 16 + 16;

    size_t controllers = 0, notes = 0;
    /** The releases queued, by note and channel, pedal and channel, channel. */
    std::bitset<releaseKeyCount> releases;
};

namespace MEventAdmission
{
/** What an event is worth keeping, least first. */
enum class Worth : uint8_t
{
    controller,
    note,
    release
};

Worth worthOf (const EngineEvent& event);

/** The release key (below MQueueTally::releaseKeyCount) of a release: releases of
    one key have the same effect. */
size_t releaseKey (const EngineEvent& release);

/** Appends the event to a queue of at most capacity events (whose storage holds
    that many already), making room as the header says when it is full. Only
    the queue's consumer calls it; the tally starts afresh whenever the queue is
    found empty. A full queue costs an event one pass over it at most, and only
    when an event in it gives way. */
void admit (std::vector<EngineEvent>& queue, size_t capacity, const EngineEvent& event, MQueueTally& tally,
            MDroppedEventCounters& dropped);
} // namespace MEventAdmission
