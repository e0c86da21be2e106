#pragma once
// A scratch folder for tests that need a real file system, removed with everything in it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvoke::testing {

class TempTree {
 public:
  explicit TempTree(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "tarvoke-discovery-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Tests that drop privileges walk this tree as another user.
    ::chmod(root_.c_str(), 0755);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink(ignored) && it->is_directory(ignored)) ::chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(root_, ignored);
  }

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  void file(std::string_view relative, std::string_view content = "") const {
    const int fd = ::open(path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path(relative));
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + path(relative));
  }
  void folder(std::string_view relative) const {
    if (::mkdir(path(relative).c_str(), 0755) != 0) throw std::runtime_error("cannot create " + path(relative));
  }
  void link(std::string_view relative, std::string_view target) const {
    if (::symlink(std::string(target).c_str(), path(relative).c_str()) != 0) {
      throw std::runtime_error("cannot link " + path(relative));
    }
  }
  void fifo(std::string_view relative) const {
    if (::mkfifo(path(relative).c_str(), 0644) != 0) throw std::runtime_error("cannot make " + path(relative));
  }

 private:
  std::string root_;
};

// Runs a test body from another current directory and goes back afterwards.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

}  // namespace tarvoke::testing
