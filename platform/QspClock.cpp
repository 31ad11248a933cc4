/*
 * Supplies a millisecond clock and a counting semaphore with a ceiling. The semaphore pairs a
 * blocking sleeper with an atomic count that can be read and capped. Releasing raises the count
 * before waking the sleeper, and acquiring lowers it only after the wait succeeds, so the count
 * never falls below the permits available.
 */
#include "platform/QspPlatform.h"

#include <algorithm>
#include <chrono>

#if defined(_WIN32)
 #include <windows.h>
 #include <mmsystem.h>
#endif

namespace qsp
{
double millisecondClock()
{
#if defined(_WIN32)
    return (double) timeGetTime();
#else
    using namespace std::chrono;
    return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
#endif
}

CountingSemaphore::CountingSemaphore (int initialCount, int maximumCount)
    : count (std::clamp (initialCount, 0, std::clamp (maximumCount, 0, limits::maxSemaphoreCount))),
      maximum (std::clamp (maximumCount, 0, limits::maxSemaphoreCount)),
      sleeper (count.load())
{
}

bool CountingSemaphore::release()
{
    int current = count.load (std::memory_order_relaxed);
    do
    {
        // A failed exchange reloads current, so the ceiling is tested again on every attempt.
        if (current >= maximum)
            return false;
    } while (! count.compare_exchange_weak (current, current + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    sleeper.release();
    return true;
}

void CountingSemaphore::acquire()
{
    sleeper.acquire();
    count.fetch_sub (1, std::memory_order_acq_rel);
}

bool CountingSemaphore::acquireFor (int milliseconds)
{
    // A negative time becomes zero, and a timeout leaves the count untouched.
    if (! sleeper.try_acquire_for (std::chrono::milliseconds (std::max (0, milliseconds))))
        return false;
    count.fetch_sub (1, std::memory_order_acq_rel);
    return true;
}

int CountingSemaphore::currentCount() const
{
    return count.load (std::memory_order_acquire);
}
} // namespace qsp
