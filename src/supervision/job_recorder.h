#pragma once
// What a run keeps of each file a worker finished, besides its OK or FAIL line: a report row,
// a step of the progress line. The driver keeps it; the workers only tell it.

#include <cstdint>
#include <string_view>

#include "supervision/job_queue.h"

namespace tarvoke {

struct FinishedJob {
  const Job& job;
  bool converted = false;
  std::string_view reason;     // the FAIL line's reason; empty when converted
  std::uint64_t attempts = 0;  // attempts begun on the file, retries included
  double seconds = 0.0;        // from the first attempt to the end of the last
  std::string_view not_drawn;  // what the converted PDF lacks, as the server names it
};

// Called by several workers at once, each time after the file's line is written.
class JobRecorder {
 public:
  virtual ~JobRecorder() = default;
  virtual void finished(const FinishedJob& job) = 0;
};

}  // namespace tarvoke
