// What a process is measured to hold: its own memory, not the files it maps, which every
// process shares with the page cache (a server maps some 25 MiB of libraries and fonts).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/sanitizers.h"
#include "platform/linux/pidfd.h"
#include "platform/process.h"
#include "support/scratch_folder.h"

namespace tarvoke::platform {
namespace {

constexpr std::size_t mib = 1 << 20;
constexpr std::size_t size = 64 * mib;

// Touches every page of `memory`, reading or writing it.
void touch(volatile unsigned char* memory, bool write) {
  unsigned char sum = 0;
  for (std::size_t at = 0; at < size; at += 4096) {
    if (write) {
      memory[at] = 1;
    } else {
      sum = static_cast<unsigned char>(sum + memory[at]);
    }
  }
  (void)sum;
}

// A child that first maps a 64 MiB file and reads all of it, then, once told, also fills 64
// MiB of its own memory: it says when each step is done, one byte each.
class MemoryChild {
 public:
  explicit MemoryChild(const std::string& file) {
    EXPECT_EQ(::pipe(steps_), 0);
    EXPECT_EQ(::pipe(go_), 0);
    pid_ = ::fork();
    if (pid_ == 0) run(file);
  }
  ~MemoryChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {steps_[0], steps_[1], go_[0], go_[1]}) ::close(fd);
  }

  pid_t pid() const { return pid_; }
  bool step_done() {
    char byte = 0;
    return ::read(steps_[0], &byte, 1) == 1;
  }
  void go() { EXPECT_EQ(::write(go_[1], "g", 1), 1); }

 private:
  [[noreturn]] void run(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    void* mapped = fd < 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) ::_exit(1);
    touch(static_cast<unsigned char*>(mapped), false);
    char byte = 's';
    if (::write(steps_[1], &byte, 1) != 1 || ::read(go_[0], &byte, 1) != 1) ::_exit(1);
    void* own = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (own == MAP_FAILED) ::_exit(1);
    touch(static_cast<unsigned char*>(own), true);
    if (::write(steps_[1], &byte, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }

  int steps_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(ProcessMemory, CountsWhatTheProcessHoldsItselfAndNotTheFilesItMaps) {
#ifdef TARVOKE_THREAD_SANITIZER
  // ThreadSanitizer keeps a shadow of every byte the child reads, in memory of the child's own:
  // the mapped file's pages would count after all.
  GTEST_SKIP() << "the thread sanitizer's shadow of the mapped file is the process's own memory";
#endif
  testing_support::ScratchFolder folder;
  const std::string file = folder.file("mapped");
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> block(mib, 0x5a);
    for (std::size_t written = 0; written < size; written += mib)
      ASSERT_EQ(::write(fd, block.data(), mib), ssize_t(mib));
    ::close(fd);
  }
  MemoryChild child(file);
  ASSERT_GT(child.pid(), 0);
  std::optional<ProcessHandle> handle = ProcessHandle::adopt(open_pidfd(child.pid()));
  ASSERT_TRUE(handle);

  ASSERT_TRUE(child.step_done());
  const std::optional<std::uint64_t> with_file = handle->resident_bytes();
  ASSERT_TRUE(with_file);
  EXPECT_LT(*with_file, 32 * mib) << "the 64 MiB file it maps and reads is not its own memory";

  child.go();
  ASSERT_TRUE(child.step_done());
  const std::optional<std::uint64_t> with_own = handle->resident_bytes();
  ASSERT_TRUE(with_own);
  EXPECT_GE(*with_own, *with_file + size - mib) << "the 64 MiB it filled itself is";
}

}  // namespace
}  // namespace tarvoke::platform
