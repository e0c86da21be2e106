#pragma once
// The program's entry operation: operands in, SKIP lines, the pool run, one summary line, the
// end pause when the run was not a complete success, and an exit code that tells the outcome.

#include <vector>

#include "supervision/pool.h"
#include "platform/native_string.h"

namespace tarvoke {

namespace exit_code {
inline constexpr int success = 0;
inline constexpr int incomplete = 1;       // something failed, was not attempted or was rejected
inline constexpr int nothing_to_do = 2;
inline constexpr int thread_failure = 101;  // set by the pool, which stops the process itself
inline constexpr int stopped = 128;         // plus the number of the signal that stopped the run
}  // namespace exit_code

// The whole run; returns the exit code after the summary and the pause, if any. A run that
// `stop` asks to stop starts no further file, writes its rows and summary, skips the pause
// and returns 128 + the signal's number; a stop during the pause ends the process there.
int run_driver(const std::vector<platform::NativeString>& operands, const WorkerRoutine& worker,
               const WatchdogRoutine& watchdog, RunStop* stop = nullptr);

// run_driver, with SIGTERM, SIGINT and SIGHUP asking it to stop (a second one ends the
// process at once), then the end of the process with its exit code.
[[noreturn]] void run_main(const std::vector<platform::NativeString>& operands, const WorkerRoutine& worker,
                           const WatchdogRoutine& watchdog);

}  // namespace tarvoke
