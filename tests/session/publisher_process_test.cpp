// Which process serves a new instance: the choice of the one new process, and the snapshot
// filter over real processes.

#include "session/publisher_process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/capturing_sink.h"
#include "support/child_process.h"

namespace tarvoke {
namespace {

using platform::ProcessEntry;
using testing_support::CapturingSink;
using testing_support::Child;
using testing_support::ScratchFolder;

TEST(OpenNewPublisherProcess, TakesOnlyASingleNewProcessUnderTheGate) {
  ScratchFolder dir;
  Child server({testing_support::sleeper_named(dir, "pubserver").string(), "300"});
  const auto pid = static_cast<platform::ProcessId>(server.pid());
  const platform::ProcessId gone = 4194305;  // beyond any process number the kernel gives

  struct Case {
    const char* what;
    bool gate_held;
    ProcessIdSet before;
    ProcessIdSet after;
    bool identified;
  };
  const Case cases[] = {
      {"one new process", true, {1}, {1, pid}, true},
      {"one new process, none before", true, {}, {pid}, true},
      {"gate not held: another worker's process may be the new one", false, {}, {pid}, false},
      {"no new process: served by one that already ran", true, {pid}, {pid}, false},
      {"two new processes", true, {}, {pid, 1}, false},
      {"snapshots could not be taken", true, {}, {}, false},
      {"the new process cannot be opened", true, {}, {gone}, false},
      {"a process that ended meanwhile is not new", true, {pid, 1}, {pid}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CapturingSink output;
    const auto handle = open_new_publisher_process(c.gate_held, c.before, c.after);
    EXPECT_EQ(handle.has_value(), c.identified);
    EXPECT_EQ(output.err(), "");
    EXPECT_EQ(output.out(), "");
  }
}

// Where the snapshots cannot tell, the owner of the instance's window is taken, but only when it
// is one of the running Publishers: a handle of some other program's window names no server.
TEST(OpenWindowOwner, TakesTheOwnerOnlyWhenItIsARunningPublisher) {
  ScratchFolder dir;
  Child server({testing_support::sleeper_named(dir, "pubserver").string(), "300"});
  const auto pid = static_cast<platform::ProcessId>(server.pid());
  struct Case {
    const char* what;
    std::optional<platform::ProcessId> owner;
    ProcessIdSet running;
    bool identified;
  };
  const Case cases[] = {
      {"the owner is a running Publisher", pid, {1, pid}, true},
      {"no window to ask", std::nullopt, {pid}, false},
      {"the window belongs to another program", pid, {1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CapturingSink output;
    EXPECT_EQ(open_window_owner(c.owner, c.running).has_value(), c.identified);
    EXPECT_EQ(output.err(), "");
  }
}

TEST(OpenNewPublisherProcess, HandleTerminatesTheNewProcess) {
  ScratchFolder dir;
  Child server({testing_support::sleeper_named(dir, "pubserver").string(), "300"});
  const auto handle = open_new_publisher_process(true, {}, {static_cast<platform::ProcessId>(server.pid())});
  ASSERT_TRUE(handle.has_value());
  ASSERT_TRUE(handle->terminate());
  const int status = server.reap();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(SnapshotPublisherPids, CountsOnlyServersStartedByThisProgram) {
  ScratchFolder dir;
  const auto program = testing_support::sleeper_named(dir, platform::server_image_name());

  Child ours({program.string(), "300"});
  testing_support::GrandChild foreign(program);  // started by a shell, as a user would start one
  ASSERT_GT(foreign.pid(), 0);
  const auto ours_pid = static_cast<platform::ProcessId>(ours.pid());
  ASSERT_TRUE(testing_support::wait_for_process([&](const ProcessEntry& e) {
    return e.pid == ours_pid && e.image_name == platform::server_image_name();
  }));

  const auto after = snapshot_publisher_pids();
  EXPECT_TRUE(after.contains(ours_pid));
  EXPECT_FALSE(after.contains(static_cast<platform::ProcessId>(foreign.pid())));
  EXPECT_FALSE(after.contains(static_cast<platform::ProcessId>(foreign.shell_pid())));
}

}  // namespace
}  // namespace tarvoke
