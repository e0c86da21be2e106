/*
 * Builds files, folders, links and FIFOs below a scratch folder and can make such a folder the
 * current one. A setup step that fails throws, so a test does not go on with an incomplete tree.
 * Parents are not created, so folders must be made before what lies in them. Declare a
 * WorkingDirectory after its TempTree: it is then destroyed first and leaves the folder before the
 * tree's own destructor runs.
 */
#pragma once
// The trees discovery tests build on a real file system, in a scratch folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/scratch_folder.h"

namespace tarvoke::testing {

// A scratch folder and the objects a test builds in it.
class TempTree {
 public:
  explicit TempTree(const std::filesystem::path& base = std::filesystem::temp_directory_path())
      : scratch_(base), root_(scratch_.path().string()) {}
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  void file(std::string_view relative, std::string_view content = "") const {
    const int fd = ::open(path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path(relative));
    // A short write counts as a failure. The result is kept so that the descriptor is closed
    // before the throw.
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + path(relative));
  }
  void folder(std::string_view relative) const {
    if (::mkdir(path(relative).c_str(), 0755) != 0) throw std::runtime_error("cannot create " + path(relative));
  }
  // The target is stored as given and need not exist. A relative one is read from the folder
  // holding the link, not from the root.
  void link(std::string_view relative, std::string_view target) const {
    if (::symlink(std::string(target).c_str(), path(relative).c_str()) != 0) {
      throw std::runtime_error("cannot link " + path(relative));
    }
  }
  void fifo(std::string_view relative) const {
    if (::mkfifo(path(relative).c_str(), 0644) != 0) throw std::runtime_error("cannot make " + path(relative));
  }

 private:
  // Must stay above root_, which is initialised from it.
  testing_support::ScratchFolder scratch_;
  const std::string root_;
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
    // The overload with an error code does not throw on a failed change, as a destructor must not.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

}  // namespace tarvoke::testing
