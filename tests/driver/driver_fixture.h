#pragma once
// Whole runs of the driver with stand-in workers, in a scratch folder as the current directory.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "driver/run_main.h"
#include "platform/console.h"
#include "support/scratch_folder.h"

namespace tarvoke {

namespace fs = std::filesystem;

// The end pause as a run whose standard input is at its end shows it: the prompt, then the
// line break that ends its line when no Enter came.
inline const std::string prompt = "Press Enter to exit...\n";
inline const std::string notice = "No .pub files to convert. Drag and drop .pub files or folders onto this executable.\n";

inline void converting_worker(std::uint64_t, WorkerSlot&, JobReceiver& jobs, Counter& converted, Counter&, const RunConfig&) {
  while (auto job = jobs.take()) {
    ++converted;
    platform::print_out("OK   {}\n", job->source);
  }
}

inline void failing_worker(std::uint64_t, WorkerSlot&, JobReceiver& jobs, Counter&, Counter& failed, const RunConfig&) {
  while (auto job = jobs.take()) {
    ++failed;
    platform::print_out("FAIL {} (no)\n", job->source);
  }
}

inline void idle_worker(std::uint64_t, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) {}

inline void quiet_watchdog(WorkerBoard&, const WatchdogStop& stop) {
  while (!stop.wait_for(std::chrono::milliseconds(100))) {
  }
}

// A scratch folder as the current directory, standard input at its end (so the pause returns
// at once), and the configuration variables unset.
class Driver : public testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    saved_stdin_ = dup(STDIN_FILENO);
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(null_fd, STDIN_FILENO);
    close(null_fd);
    unset_settings();
  }
  void TearDown() override {
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    fs::current_path(old_cwd_);
    unset_settings();
  }
  static void unset_settings() {
    for (const char* name : {"TARVOKE_WORKERS", "TARVOKE_TIMEOUT_SECS", "TARVOKE_SKIP_CURRENT", "TARVOKE_OUTPUT_DIR",
                             "TARVOKE_REPORT", "TARVOKE_SHARD"}) {
      unsetenv(name);
    }
  }
  void touch(const std::string& name) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << "x";
  }
  std::string abs(const std::string& name) const { return (root_ / name).string(); }

  int run(const std::vector<std::string>& operands, const WorkerRoutine& worker = converting_worker) {
    return run_driver(std::vector<platform::NativeString>(operands.begin(), operands.end()), worker, quiet_watchdog);
  }

  testing_support::ScratchFolder scratch_;
  const fs::path root_ = scratch_.path();
  fs::path old_cwd_;
  int saved_stdin_ = -1;
};

}  // namespace tarvoke
