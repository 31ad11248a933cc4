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
    : count (std::clamp (initialCount, 0, maximumCount)), maximum (maximumCount)
{
}

bool CountingSemaphore::release()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (count >= maximum)
            return false;
        ++count;
    }
    available.notify_one();
    return true;
}

void CountingSemaphore::acquire()
{
    std::unique_lock<std::mutex> lock (mutex);
    available.wait (lock, [this] { return count > 0; });
    --count;
}

bool CountingSemaphore::acquireFor (int milliseconds)
{
    std::unique_lock<std::mutex> lock (mutex);
    if (! available.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return count > 0; }))
        return false;
    --count;
    return true;
}

int CountingSemaphore::currentCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return count;
}
} // namespace qsp
