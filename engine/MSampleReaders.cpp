/*
 * Shares queued reading jobs between a loading thread and a set of reading threads. run() queues
 * work, spread() starts the threads, and await() lets its caller work through the queue until the
 * job it needs is done. The reading threads sleep until wakeBacklog jobs have gathered, then serve
 * until the queue is empty. One mutex guards the queue, the idle count and the stop flag; jobs
 * themselves run outside it.
 */
#include "engine/MSampleReaders.h"

#include <chrono>
#include <system_error>

MSampleReaders::~MSampleReaders()
{
    stop();
}

std::future<void> MSampleReaders::run (std::function<void()> work)
{
    std::packaged_task<void()> job (std::move (work));
    auto done = job.get_future();
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        jobs.push_back (std::move (job));
        // A smaller backlog wakes nobody and may stay queued until await() runs it.
        wake = idle > 0 && jobs.size() >= wakeBacklog;
    }
    if (wake)
        queued.notify_all();
    return done;
}

void MSampleReaders::spread()
{
    if (! threads.empty())
        return;
    try
    {
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back ([this] { serve(); });
    }
    catch (const std::system_error&)
    {
        // The threads that did start serve the load, with the loading thread.
    }
}

void MSampleReaders::await (const std::future<void>& done)
{
    while (done.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
    {
        std::packaged_task<void()> job;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // With the queue empty, the awaited job is already running on another thread, so only
            // waiting remains.
            if (jobs.empty())
                break;
            job = std::move (jobs.front());
            jobs.pop_front();
        }
        job();
    }
    done.wait();
}

void MSampleReaders::stop()
{
    // Declared outside the locks, so the dropped jobs are destroyed after the mutex is released;
    // their futures then become ready with a broken promise.
    std::deque<std::packaged_task<void()>> dropped;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        dropped.swap (jobs);
    }
    queued.notify_all();
    for (auto& thread : threads)
        thread.join();
    threads.clear();
    const std::lock_guard<std::mutex> lock (mutex);
    // Cleared only after every thread has joined, so that spread() can start new ones.
    stopping = false;
}

void MSampleReaders::serve()
{
    for (;;)
    {
        std::packaged_task<void()> job;
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (jobs.empty())
            {
                ++idle;
                queued.wait (lock, [this] { return stopping || jobs.size() >= wakeBacklog; });
                --idle;
            }
            if (stopping)
                return;
            // The newest work: the loading thread takes the oldest, so the two
            // meet only when the threads have read far ahead of it.
            job = std::move (jobs.back());
            jobs.pop_back();
        }
        job();
    }
}
