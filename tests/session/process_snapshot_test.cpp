// The process layer as the server identification uses it: what a snapshot reports for a real
// process, and a handle that kills exactly that process.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "support/child_process.h"

namespace tarvoke {
namespace {

using testing_support::Child;
using testing_support::ScratchFolder;

// Starts real child processes from a sleeping program under chosen names, then checks how
// snapshots and handles describe and control them. The snapshot tests poll until a child appears
// under its expected name, since it carries the test's own name until it has executed the program.
// The handle tests open a child by number and confirm the effect from its exit status or from this
// process's descriptor count.
std::optional<platform::ProcessEntry> entry_of(pid_t pid) {
  return testing_support::wait_for_process(
      [pid](const platform::ProcessEntry& e) { return e.pid == static_cast<platform::ProcessId>(pid); });
}

TEST(ProcessSnapshot, ReportsImageNameAndParentOfAChild) {
  struct Case {
    const char* image_name;
    const char* why;
  };
  // In /proc/PID/stat the name stands in parentheses before the parent number, so for "odd) name
  // (" a scan that stopped at the first closing parenthesis would read the wrong field.
  const Case cases[] = {
      {"pubserver", "the server's own name"},
      {"a-name-much-longer-than-comm-keeps", "the kernel's comm stops at 15 bytes"},
      {"odd) name (", "parentheses and spaces inside the name must not shift the parent field"},
      {"Upper-Case", "names are reported as the system has them, not lower-cased"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchFolder dir;
    Child child({testing_support::sleeper_named(dir, c.image_name).string(), "300"});
    ASSERT_GT(child.pid(), 0);
    // Until the child has executed the copy it still carries the test's own name.
    const auto entry = testing_support::wait_for_process([&](const platform::ProcessEntry& e) {
      return e.pid == static_cast<platform::ProcessId>(child.pid()) && e.image_name == c.image_name;
    });
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->parent, platform::current_process_id());
  }
}

TEST(ProcessSnapshot, NameOfARemovedExecutableDropsTheDeletedMark) {
  ScratchFolder dir;
  const auto program = testing_support::sleeper_named(dir, "pubserver");
  Child child({program.string(), "300"});
  // The file may be removed only after the child has executed it; earlier, there would be nothing
  // left to start.
  ASSERT_TRUE(testing_support::wait_for_process([&](const platform::ProcessEntry& e) {
    return e.pid == static_cast<platform::ProcessId>(child.pid()) && e.image_name == "pubserver";
  }));
  // The process keeps running, but Linux now shows its executable link with " (deleted)" appended.
  // The snapshot must still report plain "pubserver".
  std::filesystem::remove(program);
  const auto entry = entry_of(child.pid());
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->image_name, "pubserver");
}

TEST(ProcessSnapshot, LauncherIsThisProgramsOwnImageInLowerCase) {
  const auto own = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  std::string lower = own;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Unlike the names in a snapshot, which keep their case, this one is lower-cased.
  EXPECT_EQ(platform::launcher_image_name(), lower);
  EXPECT_EQ(platform::server_image_name(), "pubserver");
}

TEST(ProcessHandle, TerminateKillsTheOpenedProcess) {
  ScratchFolder dir;
  Child child({testing_support::sleeper_named(dir, "pubserver").string(), "300"});
  // No wait is needed here, because executing the program does not change the process number.
  auto handle = platform::ProcessHandle::open(static_cast<platform::ProcessId>(child.pid()));
  ASSERT_TRUE(handle.has_value());
  EXPECT_TRUE(handle->is_open());
  EXPECT_TRUE(handle->terminate());
  // The wait status tells a kill from a normal exit: only a signal death satisfies WIFSIGNALED.
  const int status = child.reap();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// Converted to a signed pid_t, 0xFFFFFFFF is -1. To kill(), -1 means every process the caller may
// signal and 0 means its own process group, so neither may ever yield a handle.
TEST(ProcessHandle, CannotOpenAProcessThatDoesNotExist) {
  // Beyond the kernel's largest process number, and beyond what a pid_t can hold.
  for (const platform::ProcessId pid : {0U, 4194305U, 0x80000000U, 0xFFFFFFFFU}) {
    EXPECT_FALSE(platform::ProcessHandle::open(pid).has_value()) << pid;
  }
}

// The iterator holds a descriptor of its own while it runs, so the result is one too high each
// time. Only differences between two calls mean anything.
int open_descriptor_count() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(ProcessHandle, DescriptorIsClosedExactlyOnceAcrossMovesAndClose) {
  ScratchFolder dir;
  Child child({testing_support::sleeper_named(dir, "pubserver").string(), "300"});
  // Taken after the child starts, so descriptors held for the child are already in the baseline.
  const int before = open_descriptor_count();
  {
    auto opened = platform::ProcessHandle::open(static_cast<platform::ProcessId>(child.pid()));
    ASSERT_TRUE(opened.has_value());
    platform::ProcessHandle moved(std::move(*opened));
    EXPECT_FALSE(opened->is_open());
    platform::ProcessHandle assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.is_open());
    // Two moves later there is still exactly one extra descriptor: moving passes it on and neither
    // duplicates nor drops it.
    EXPECT_EQ(open_descriptor_count(), before + 1);
    assigned.close();
    EXPECT_FALSE(assigned.is_open());
    EXPECT_FALSE(assigned.terminate());
    // A second close must do nothing, since the descriptor number could by then belong to another
    // file.
    assigned.close();
  }
  // Counted after all three handles are destroyed, which shows that their destructors close
  // nothing further.
  EXPECT_EQ(open_descriptor_count(), before);
}

}  // namespace
}  // namespace tarvoke
