// Ends the process when the step it watches does not finish in time: a hang would
// otherwise hold the test run until its time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qsptest
{
class HangWatch
{
public:
    HangWatch (const char* watched, std::chrono::seconds limit);
    ~HangWatch();

    HangWatch (const HangWatch&) = delete;
    HangWatch& operator= (const HangWatch&) = delete;

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};
} // namespace qsptest
