#pragma once
// Processes: a snapshot of what runs, and a handle that can terminate one process.
// Windows: tool-help snapshots and a HANDLE opened with 0x1001. Linux: /proc and a pidfd.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/linux/unique_fd.h"
#endif

namespace tarvoke::platform {

using ProcessId = std::uint32_t;

struct ProcessEntry {
  ProcessId pid = 0;
  ProcessId parent = 0;
  std::string image_name;  // UTF-8, as the system names the executable (not lower-cased)
};

// Every process running now; empty or partial when the snapshot cannot be taken or read.
std::vector<ProcessEntry> snapshot_processes();

// The image name of the automation server's processes ("mspub.exe" on Windows,
// "pubserver" on Linux) and of the process that launches them ("svchost.exe" on Windows,
// this program's own image on Linux), both lower case.
std::string server_image_name();
std::string launcher_image_name();

ProcessId current_process_id();

// True only when no process with this identifier runs on this machine now (as this process
// sees them); any doubt answers false.
bool process_is_gone(ProcessId pid);

// The process that owns the window with this handle (an automation server's HWND as a 32-bit
// number); nothing when there is no such window, and always nothing on Linux, which has none.
std::optional<ProcessId> process_of_window(std::int32_t window_handle);

// One process opened for termination. Owns the handle (pidfd) and closes it once.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ~ProcessHandle();

  // Opens the process for termination; nothing when it cannot be opened.
  static std::optional<ProcessHandle> open(ProcessId pid);

  // Terminates the process (exit code 1 on Windows, SIGKILL on Linux); true when that succeeded.
  bool terminate() const;

  // Closes the handle now; a failure to close is ignored.
  void close();

  bool is_open() const;

  // How much of the process's own memory is resident now, in bytes (Linux: RssAnon in
  // /proc/PID/status, which leaves out the mapped files that every process shares); nothing
  // when it cannot be read, the process gone, or on Windows.
  std::optional<std::uint64_t> resident_bytes() const;

#ifndef _WIN32
  // Takes over a pidfd; nothing when it is invalid.
  static std::optional<ProcessHandle> adopt(UniqueFd pidfd);
#endif

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  UniqueFd fd_;
#endif
};

}  // namespace tarvoke::platform
