#include "engine/MEngineThreads.h"

#include "engine/MStreamRingPool.h"
#include "engine/QSEThreadClient.h"
#include "platform/QspLimits.h"
#include "platform/QspPlatform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace MEngineThreads
{
namespace
{
struct SharedState;
void stopThread (SharedState& state);

struct SharedState
{
    // A process may end while instances still live (a host that exits without
    // deleting its plug-ins): the thread must not outlive its semaphore.
    ~SharedState() { stopThread (*this); }

    std::mutex clientsMutex; // guards clients, and is held for a whole service pass
    std::vector<QSEThreadClient*> clients;
    std::mutex lifecycleMutex; // serialises starting and stopping the thread
    std::unique_ptr<std::thread> thread;
    std::atomic<bool> stopRequested { false };
    std::atomic<uint64_t> busyNanoseconds { 0 };
    qsp::CountingSemaphore refillSemaphore { 0, qsp::limits::maxSemaphoreCount };
    MStreamRingPool rings; // the streaming thread's, and the stopper's once it has joined
};

SharedState& shared()
{
    static SharedState state;
    return state;
}

// Called with the lifecycle mutex held, or at the process's end.
void stopThread (SharedState& state)
{
    if (state.thread == nullptr)
        return;

    state.stopRequested = true;
    // The wake-up must get through even when the most wakes are outstanding.
    while (! state.refillSemaphore.release())
        state.refillSemaphore.acquire();
    state.thread->join();
    state.thread.reset();
    state.rings.clear();
    while (state.refillSemaphore.acquireFor (0)) {}
}

void streamingLoop()
{
    auto& state = shared();
    while (true)
    {
        state.refillSemaphore.acquire();
        if (state.stopRequested.load())
            return;

        const auto started = std::chrono::steady_clock::now();
        {
            const std::lock_guard<std::mutex> lock (state.clientsMutex);
            for (auto* client : state.clients)
                client->serviceStreams();
            state.rings.keepSpares();
        }
        const auto busy = std::chrono::steady_clock::now() - started;
        state.busyNanoseconds.fetch_add ((uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (busy).count(),
                                         std::memory_order_relaxed);
    }
}
} // namespace

void registerClient (QSEThreadClient* client)
{
    auto& state = shared();
    const std::lock_guard<std::mutex> lifecycle (state.lifecycleMutex);
    {
        const std::lock_guard<std::mutex> lock (state.clientsMutex);
        state.clients.push_back (client);
    }

    if (state.thread == nullptr)
    {
        // Cleared before the new thread exists; a flag left from the last stop would end it at its
        // first wake-up.
        state.stopRequested = false;
        state.thread = std::make_unique<std::thread> (streamingLoop);
    }
}

void unregisterClient (QSEThreadClient* client)
{
    auto& state = shared();
    const std::lock_guard<std::mutex> lifecycle (state.lifecycleMutex);
    bool last = false;
    {
        const std::lock_guard<std::mutex> lock (state.clientsMutex);
        state.clients.erase (std::remove (state.clients.begin(), state.clients.end(), client), state.clients.end());
        last = state.clients.empty();
    }

    // Runs after the clients mutex is released, since the thread may need that mutex to finish its
    // pass before it can be joined. The lifecycle mutex stays held, so no registration can start a
    // thread meanwhile.
    if (last)
        stopThread (state);
}

void requestRefill()
{
    // A release refused at the limit of 999 loses nothing: wake-ups are still pending, and each
    // one serves all clients.
    shared().refillSemaphore.release();
}

int liveClientCount()
{
    auto& state = shared();
    const std::lock_guard<std::mutex> lock (state.clientsMutex);
    return (int) state.clients.size();
}

MStreamRingPool& streamRings()
{
    return shared().rings;
}

uint64_t streamingBusyNanoseconds()
{
    return shared().busyNanoseconds.load (std::memory_order_relaxed);
}

bool streamingThreadRunning()
{
    auto& state = shared();
    // Waits while a start or stop is under way, so the answer does not describe a thread that is
    // half stopped.
    const std::lock_guard<std::mutex> lifecycle (state.lifecycleMutex);
    return state.thread != nullptr;
}
} // namespace MEngineThreads
