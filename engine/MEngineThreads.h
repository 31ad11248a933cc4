// The process-wide streaming thread shared by every instrument in the process.
#pragma once

#include <cstdint>

class MStreamRingPool;
class QSEThreadClient;

namespace MEngineThreads
{
/** Adds a live instrument; the first one starts the streaming thread. */
void registerClient (QSEThreadClient* client);
/** Removes an instrument; returns only when the streaming thread is not serving it.
    The last one stops the thread and waits for it. */
void unregisterClient (QSEThreadClient* client);
/** Wakes the streaming thread once (refillSemaphore). Never blocks. */
void requestRefill();
/** The streaming thread's store of voice rings; only that thread may use it. */
MStreamRingPool& streamRings();
/** Number of live instruments in the process. */
int liveClientCount();
/** Time the streaming thread has spent serving refills since the process started. */
uint64_t streamingBusyNanoseconds();
/** True while the streaming thread exists. */
bool streamingThreadRunning();
} // namespace MEngineThreads
