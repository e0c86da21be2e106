#pragma once
// Runs the real tarvoke binary the way a user does: operands, environment variables, standard
// input closed, both output streams collected, the exit code.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvoke::e2e {

struct RunResult {
  int exit_code = -1;  // -1: ended by a signal or killed for running too long
  std::string out;
  std::string err;
};

struct RunOptions {
  std::map<std::string, std::string> environment;  // added to (or replacing in) the test's own
  std::optional<unsigned> run_as_uid;              // drop to this user first (tests running as root)
  std::chrono::seconds limit{300};                 // killed after this long: a hang is a failure
  std::string working_directory;                   // empty: the test's own
  std::string binary;                              // empty: the build's tarvoke
  std::string input;                               // standard input from this file; empty: /dev/null
  // Both output streams on one pseudo-terminal, the run's controlling terminal, read into
  // RunResult::out as a user's screen would receive them.
  bool on_terminal = false;
};

std::string tarvoke_binary();
std::string pubserver_binary();

RunResult run_tarvoke(const std::vector<std::string>& operands, const RunOptions& options = {});

// Starts tarvoke without waiting for it; for tests that kill it.
int start_tarvoke(const std::vector<std::string>& operands, const RunOptions& options, const std::string& out_file,
                  const std::string& err_file);

// The servers that outlived the tarvoke runs of this test process and are still running.
std::vector<int> running_pubservers();

// Waits briefly for the build's pubservers to be gone; the ones still there afterwards.
std::vector<int> pubservers_left_after(std::chrono::milliseconds grace);

// Lines of `text` holding `fragment`.
std::vector<std::string> lines_with(const std::string& text, const std::string& fragment);

}  // namespace tarvoke::e2e
