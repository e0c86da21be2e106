#pragma once
// One attempt to turn one .pub file into the PDF beside it, through the worker's live server
// session: open, export to a temporary file, close, check, and move into place.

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

// Gives the target path on success.
// Every file it reads, moves or deletes goes through `disk`.
Expected<platform::NativeString, AttemptFailure> convert_file(PublisherSession& session, StepWatch& watch,
                                                              const platform::NativeString& source,
                                                              platform::Disk& disk = platform::system_disk());

}  // namespace tarvoke
