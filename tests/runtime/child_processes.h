#pragma once
// The children of the calling process (zombies included), read from /proc.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace tarvoke::testing {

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

}  // namespace tarvoke::testing
