/*
 * Hands jobs from the producer to the consumers first in, first out under one mutex; closing lets
 * the jobs already queued drain, while cancelling drops them.
 */
#include "supervision/job_queue.h"

namespace tarvoke {

void JobQueue::put(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  arrived_.notify_one();
}

void JobQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_all();
}

void JobQueue::cancel() {
  {
    std::lock_guard lock(mutex_);
    jobs_.clear();
    closed_ = true;
  }
  arrived_.notify_all();
}

bool JobQueue::drained() {
  std::lock_guard lock(mutex_);
  return closed_ && jobs_.empty();
}

std::optional<Job> JobQueue::receive() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !jobs_.empty() || closed_; });
  // Empty after the wait means closed: while jobs remain, a closed queue goes on handing them out.
  if (jobs_.empty()) return std::nullopt;
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

}  // namespace tarvoke
