// The few threads with which a load reads the sounds of several samples at once,
// so that the disk serves many reads in flight instead of one after the other.
// The loading thread queues each sample's reads and takes the results in its own
// order, so the model and the progress reports keep the file's order. The
// loader calls spread() once reads are seen waiting for the disk, and reads
// itself until then: reads from memory gain little from other threads, whose
// hand-overs cost on a busy machine. The threads end with the object.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

class MSampleReaders
{
public:
    /** Reads in flight at once: enough to keep a disk's queue busy, few enough to
        leave the machine's other work its cores. */
    static constexpr int threadCount = 4;
    /** Sleeping threads are woken once this much work waits, so that a wake-up,
        costly on a busy machine, pays for several reads rather than one. */
    static constexpr std::size_t wakeBacklog = 12;

    MSampleReaders() = default;
    /** As stop(). */
    ~MSampleReaders();

    MSampleReaders (const MSampleReaders&) = delete;
    MSampleReaders& operator= (const MSampleReaders&) = delete;

    /** Queues work; the future tells when it ran and hands on what it threw.
        Loading thread. */
    std::future<void> run (std::function<void()> work);

    /** Starts the threads, which from then on take queued work too. Loading thread. */
    void spread();
    bool spreading() const { return ! threads.empty(); }

    /** Waits until the work of done has run, meanwhile running queued work on this
        thread (oldest first), so a busy machine that schedules the threads late
        never leaves the loading thread idle. Loading thread. */
    void await (const std::future<void>& done);

    /** Drops the work not yet begun (its futures then hold no result), waits for
        the work running and joins the threads. Loading thread. */
    void stop();

private:
    void serve();

    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::packaged_task<void()>> jobs;
    bool stopping = false;
    int idle = 0; // threads waiting for work
    std::vector<std::thread> threads;
};
