#pragma once
// What the worker loop tells the watchdog about the file in its hands, and what it asks back.
// A worker stuck in a call to a server that can be neither answered nor ended (its process is
// unknown) is left behind at the step's deadline: the watchdog fails the file it holds in its
// place, and the run goes on without that worker. The worker slot is the implementation.

#include <cstdint>

#include "platform/environment.h"
#include "supervision/job_queue.h"

namespace tarvoke {

class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // The worker begins attempt number `attempt` at `file`, whose first attempt began at
  // `first_attempt`; it keeps the file, across restarts, until it releases it.
  virtual void hold(const Job& file, std::uint64_t attempt, platform::MonotonicClock::time_point first_attempt) = 0;
  // The worker is about to count its file and write its line.
  virtual void release() = 0;
  // The worker has been left behind: its file, if it held one, was failed for it, and it must
  // end without counting or writing anything more. Asked after every call to its server; it
  // can only become true while a step of such a call is running.
  virtual bool left_behind() const = 0;
};

}  // namespace tarvoke
