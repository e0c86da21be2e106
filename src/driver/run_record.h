#pragma once
// What a run keeps beside its lines: the report's rows and the progress line. The driver
// writes the rows of what it decides itself (rejected, current, a target clash, not
// attempted); the workers tell it of each file they finish.

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "driver/csv_report.h"
#include "platform/environment.h"
#include "supervision/job_recorder.h"

namespace tarvoke {

class RunRecord final : public JobRecorder {
 public:
  // `report` may be absent: then only the progress line is kept.
  explicit RunRecord(std::optional<ReportFile> report) : report_(std::move(report)) {}

  void row(const ReportRow& row) {
    if (report_) report_->write(row);
  }

  // The pool's files from here on: the progress line counts them from `start`.
  void start_progress(std::uint64_t total, platform::MonotonicClock::time_point start);

  void finished(const FinishedJob& job) override;

  // Rows for the jobs no worker finished; the progress line goes.
  void finish(const std::vector<Job>& jobs);

 private:
  std::optional<ReportFile> report_;
  std::mutex mutex_;  // over what follows
  std::unordered_set<platform::NativeString> finished_;
  std::uint64_t total_ = 0;
  platform::MonotonicClock::time_point start_{};
};

}  // namespace tarvoke
