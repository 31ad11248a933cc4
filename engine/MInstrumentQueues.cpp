// Handing events and group changes over to the audio thread, which takes them at
// the start of each block.
#include "engine/MInstrument.h"

#include <algorithm>
#include <iterator>
#include <thread>

void MInstrument::addEvent (int status, int channel, int data1, int data2, int offset)
{
    EngineEvent event;
    event.status = (uint8_t) ((status & 0xF0) | (channel & 0x0F));
    event.data1 = (uint8_t) (data1 & 0x7F);
    event.data2 = (uint8_t) (data2 & 0x7F);
    event.offset = offset < 0 ? 0 : offset;
    eventQueue.push (event);
}

void MInstrument::addMidi (const uint8_t* bytes, int offset)
{
    addEvent (bytes[0] & 0xF0, bytes[0] & 0x0F, bytes[1], bytes[2], offset);
}

void MInstrument::resetControllers()
{
    static constexpr int kept[] = { 6, 7, 8, 10, 11, 40, 43, 72, 73, 74, 75, 76, 89, 91, 121 };
    for (int controller = 0; controller < 128; ++controller)
        if (std::find (std::begin (kept), std::end (kept), controller) == std::end (kept))
            addEvent (0xB0, 0, controller, 0, -1);
}

std::vector<EngineEvent> MInstrument::takeQueuedEvents()
{
    std::vector<EngineEvent> events;
    events.reserve (MEventQueue::capacity);
    eventQueue.takeInto (events);
    return events;
}

void MInstrument::drainQueues()
{
    blockStartMs = nowMs();
    eventQueue.takeInto (dueEvents);
    eventIndex = 0;
    applyQueuedChanges();
}

void MInstrument::postChange (EngineChange change)
{
    // A full queue drops the change, as a block's capacity of them is plenty.
    (void) changeQueue.tryPush (change);
    // With audio stopped (no device, a host's engine halted) nobody else would
    // apply it, and the editor would show the old groups until audio ran again.
    applyChangesWhileAudioIdle();
}

bool MInstrument::applyChangesWhileAudioIdle()
{
    if (qsp::millisecondClock() - lastBlockStartMs.load (std::memory_order_relaxed) < audioIdleMs)
        return false;
    // A load replacing the groups turns this away; the changes go with the old groups.
    if (! groupListGuard.tryEnter())
        return false;
    const bool claimed = changeOwner.tryClaim (MChangeOwner::Applier::otherThread);
    if (claimed)
    {
        applyQueuedChanges();
        changeOwner.release();
    }
    groupListGuard.leave();
    return claimed;
}

void MInstrument::applyQueuedChanges()
{
    // At most a queue's worth, so that changes queued meanwhile wait for the next turn.
    for (size_t applied = 0; applied < MEventQueue::capacity; ++applied)
    {
        const auto* queued = changeQueue.peek();
        if (queued == nullptr)
            return;
        const auto change = *queued;
        changeQueue.pop();
        applyChange (change);
    }
}

void MInstrument::discardQueuedChanges()
{
    // The audio thread is not rendering while the list changes; should it hold
    // the changes for its block all the same, the turn comes within that block.
    while (! changeOwner.tryClaim (MChangeOwner::Applier::otherThread))
        std::this_thread::yield();
    for (size_t discarded = 0; discarded < MEventQueue::capacity && changeQueue.peek() != nullptr; ++discarded)
        changeQueue.pop();
    changeOwner.release();
}
