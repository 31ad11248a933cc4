/*
 * A second thread waits until the destructor sets done or the limit passes, and aborts the process
 * in the latter case.
 */
#include "support/HangWatch.h"

#include <cstdio>
#include <cstdlib>

namespace qsptest
{
// The thread may start here because watcher is declared last, after the members it uses.
HangWatch::HangWatch (const char* watched, std::chrono::seconds limit)
    : watcher ([this, watched, limit]
      {
          std::unique_lock<std::mutex> lock (mutex);
          if (! finished.wait_for (lock, limit, [this] { return done; }))
          {
              std::fprintf (stderr, "hung: %s\n", watched);
              std::abort();
          }
      })
{
}

HangWatch::~HangWatch()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    finished.notify_one();
    watcher.join();
}
} // namespace qsptest
