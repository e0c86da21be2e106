#pragma once
// The seam under the worker loop: what the loop asks of a worker's server, so the restart and
// retry policy can be run against a scripted server in tests, as ninja's builder runs against
// a fake CommandRunner. The real implementation is a Publisher session (publisher_worker.cpp).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/expected.h"
#include "conversion/convert_file.h"
#include "supervision/job_queue.h"

namespace tarvoke {

// One live server. Dropping it ends it: Quit, unless the watchdog killed it, then release.
class ServerSession {
 public:
  virtual ~ServerSession() = default;
  // One attempt at one file; the target path on success, with what its PDF lacks.
  virtual Expected<ConvertedFile, AttemptFailure> convert(const Job& job) = 0;
  // How much memory the server holds now, in bytes; nothing when that cannot be told.
  virtual std::optional<std::uint64_t> resident_bytes() { return std::nullopt; }
};

// Starts the servers of one worker, one at a time.
class ServerStarter {
 public:
  virtual ~ServerStarter() = default;
  // The error is the whole text for the worker's line ("could not start Publisher: ...").
  virtual Expected<std::unique_ptr<ServerSession>, std::string> start() = 0;
};

}  // namespace tarvoke
