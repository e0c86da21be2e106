#pragma once
// Test children: a copy of sleep(1) under any image name, started by the test process itself
// or by a shell in between; a forked child that only waits to be killed; and the list of the
// test process's own children. Each child is killed and reaped by its owner.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace tarvoke::testing_support {

// sleep(1) copied under `name`, so its process carries that image name.
inline std::filesystem::path sleeper_named(const ScratchFolder& dir, const std::string& name) {
  const auto path = dir.path() / name;
  std::filesystem::copy_file("/bin/sleep", path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

class Child {
 public:
  // Starts `argv` directly, as a child of the test process.
  explicit Child(std::vector<std::string> argv) {
    std::vector<char*> raw;
    for (auto& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    if (::posix_spawn(&pid_, raw[0], nullptr, nullptr, raw.data(), environ) != 0) pid_ = -1;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap();
  }
  pid_t pid() const { return pid_; }

  // Waits for the child's end and gives its wait status.
  int reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

// Polls the snapshot until `found` holds for some entry (at most about ten seconds).
template <class Predicate>
std::optional<platform::ProcessEntry> wait_for_process(Predicate found) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    for (const auto& entry : platform::snapshot_processes()) {
      if (found(entry)) return entry;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// `program` started by a shell, so that its parent is the shell and not the test process.
class GrandChild {
 public:
  explicit GrandChild(const std::filesystem::path& program)
      : shell_({"/bin/sh", "-c", "\"$0\" 300 & wait", program.string()}) {
    const auto shell_pid = static_cast<platform::ProcessId>(shell_.pid());
    // The shell's fork carries the shell's name until it has executed the program.
    const auto name = program.filename().string();
    const auto entry = wait_for_process(
        [&](const platform::ProcessEntry& e) { return e.parent == shell_pid && e.image_name == name; });
    if (entry) pid_ = static_cast<pid_t>(entry->pid);
  }
  ~GrandChild() {
    // Killing the program first lets the shell's wait end, and the shell is then reaped.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  pid_t pid() const { return pid_; }
  pid_t shell_pid() const { return shell_.pid(); }

 private:
  Child shell_;
  pid_t pid_ = -1;
};

// A forked child that only waits to be killed, standing in for a server.
class PausedChild {
 public:
  PausedChild() {
    pid_ = fork();
    if (pid_ == 0) {
      for (;;) pause();
    }
  }
  ~PausedChild() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PausedChild(const PausedChild&) = delete;
  PausedChild& operator=(const PausedChild&) = delete;

  std::optional<platform::ProcessHandle> open() const {
    return platform::ProcessHandle::open(static_cast<platform::ProcessId>(pid_));
  }

  // Waits for the end; the signal that ended it, or 0.
  int wait_for_signal() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  void kill_and_reap() {
    ::kill(pid_, SIGKILL);
    wait_for_signal();
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The children of the calling process (zombies included), read from /proc.
inline std::vector<pid_t> child_processes() {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream list(task.path() / "children");
    pid_t pid = 0;
    while (list >> pid) children.push_back(pid);
  }
  return children;
}

}  // namespace tarvoke::testing_support
