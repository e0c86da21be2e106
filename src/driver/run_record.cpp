/*
 * Turns each file a worker finishes into a report row and a step of the progress line. The set of
 * finished sources, kept under the mutex, gives the progress count and, at the end, tells which
 * jobs still need a row.
 */
#include "driver/run_record.h"

#include <chrono>

#include "driver/progress_line.h"
#include "platform/console.h"

namespace tarvoke {

namespace {

double seconds_since(platform::MonotonicClock::time_point start) {
  return std::chrono::duration<double>(platform::MonotonicClock::now() - start).count();
}

}  // namespace

void RunRecord::start_progress(std::uint64_t total, platform::MonotonicClock::time_point start) {
  std::lock_guard lock(mutex_);
  total_ = total;
  start_ = start;
  platform::show_status(progress_text(0, total_, seconds_since(start_)));
}

void RunRecord::finished(const FinishedJob& job) {
  row(ReportRow{job.job.source, job.job.target, job.converted ? "converted" : "failed", job.attempts, job.seconds,
                job.reason, job.not_drawn});
  std::lock_guard lock(mutex_);
  finished_.insert(job.job.source);
  // Failed files count too: after 2 converted and 1 failed of 10, the numbers passed are 3 and 10.
  platform::show_status(progress_text(finished_.size(), total_, seconds_since(start_)));
}

void RunRecord::finish(const std::vector<Job>& jobs) {
  platform::show_status("");
  std::lock_guard lock(mutex_);
  for (const Job& job : jobs) {
    // row does not take mutex_, which is not recursive, so it can be called with the lock held.
    if (!finished_.contains(job.source)) row(ReportRow{job.source, job.target, "not attempted", 0, 0.0, {}, {}});
  }
}

}  // namespace tarvoke
