#pragma once
// The queue of files to convert: one producer (the driver), several consumers (the workers).
// Files are handed out one at a time on demand, so a slow file holds back only its own worker.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/native_string.h"

namespace tarvoke {

// One .pub file and where its PDF goes.
struct Job {
  platform::NativeString source;  // absolute
  platform::NativeString target;

  auto operator<=>(const Job&) const = default;
};

class JobQueue {
 public:
  // Appends a job and wakes one waiting consumer; never blocks.
  void put(Job job);
  // No more jobs will come; waiting consumers wake up.
  void close();
  // Closes the queue and drops the jobs still in it: a run that stops takes no further file.
  void cancel();
  // The job at the head, waiting while the queue is empty and open; nothing once it is
  // closed and empty.
  std::optional<Job> receive();
  // Closed and empty: no receive will hand out a job again. Never waits.
  bool drained();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Job> jobs_;
  bool closed_ = false;
};

// The workers' shared side of the queue: one lock held across one whole receive, waiting
// included, so jobs leave in order, each to whichever worker asks first.
class JobReceiver {
 public:
  explicit JobReceiver(JobQueue& queue) : queue_(queue) {}
  std::optional<Job> take() {
    std::lock_guard lock(take_mutex_);
    return queue_.receive();
  }
  // Whether no job is left to take; never waits, not even for a worker waiting in take().
  bool drained() { return queue_.drained(); }

 private:
  JobQueue& queue_;
  std::mutex take_mutex_;
};

}  // namespace tarvoke
