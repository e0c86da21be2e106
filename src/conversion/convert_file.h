#pragma once
// One attempt to turn one .pub file into its PDF, through the worker's live server session:
// open, export to a temporary file beside the target, close, check, and move into place.

#include <string>

#include "common/expected.h"
#include "platform/disk.h"
#include "platform/native_string.h"
#include "session/publisher_session.h"
#include "session/step_watch.h"

namespace tarvoke {

struct AttemptFailure {
  std::string message;        // shown in the FAIL line
  bool session_lost = false;  // the session must be restarted before it is used again
  bool timed_out = false;     // the watchdog killed the server during the attempt (implies session_lost)
};

// A file converted: its PDF, and what the server says it could not draw in it (pubserver names
// each kind with its count; Publisher draws everything and says nothing, so on Windows it is
// always empty).
struct ConvertedFile {
  platform::NativeString target;
  std::string not_drawn;
};

// Gives the target path on success. A target in another folder than its source gets its folder
// made first, and the run's lock file (run_locks.h) beside the target before anything else is
// written there; where it cannot be made the file fails before the server is asked. Every
// other file it reads, moves, deletes or makes goes through `disk`.
Expected<ConvertedFile, AttemptFailure> convert_file(PublisherSession& session, StepWatch& watch,
                                                              const platform::NativeString& source,
                                                              const platform::NativeString& target,
                                                              platform::Disk& disk = platform::system_disk());

}  // namespace tarvoke
