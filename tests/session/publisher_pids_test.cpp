// The server-process filter over a process list.

#include <gtest/gtest.h>

#include "session/publisher_process.h"

namespace tarvoke {
namespace {

using platform::ProcessEntry;

// Feeds made-up process lists to publisher_pids and compares the returned set. An entry holds pid,
// parent pid and image name. A pid counts when its lower-cased name equals the server's and the
// entry for its parent has the launcher's name: with 10 as svchost.exe, mspub.exe 20 under parent
// 10 is counted.
TEST(PublisherPids, CountsServersWhoseParentIsTheLauncher) {
  struct Case {
    const char* what;
    std::vector<ProcessEntry> processes;
    ProcessIdSet expected;
  };
  // With repeated identifiers the last entry decides: 20 ends as notepad.exe and drops out, while
  // 11 ends as svchost.exe, so its child 30 counts although that child is listed before it.
  const std::vector<Case> cases = {
      {"server under the launcher", {{10, 4, "svchost.exe"}, {20, 10, "mspub.exe"}}, {20}},
      {"names compared after lower-casing", {{10, 4, "SVCHOST.EXE"}, {20, 10, "MSPub.Exe"}}, {20}},
      {"parent with another name (started from the desktop)",
       {{10, 4, "explorer.exe"}, {20, 10, "mspub.exe"}},
       {}},
      {"parent no longer running", {{20, 10, "mspub.exe"}}, {}},
      {"server listed before its parent", {{20, 10, "mspub.exe"}, {10, 4, "svchost.exe"}}, {20}},
      {"several servers, only some under the launcher",
       {{10, 4, "svchost.exe"}, {11, 4, "cmd.exe"}, {20, 10, "mspub.exe"}, {21, 11, "mspub.exe"}, {22, 10, "mspub.exe"}},
       {20, 22}},
      {"a later entry for the same identifier replaces the earlier one",
       {{10, 4, "svchost.exe"}, {20, 10, "mspub.exe"}, {20, 10, "notepad.exe"}, {30, 11, "mspub.exe"},
        {11, 4, "cmd.exe"}, {11, 4, "svchost.exe"}},
       {30}},
      {"the name must match whole", {{10, 4, "svchost.exe"}, {20, 10, "mspub.exe.bak"}, {21, 10, "xmspub.exe"}}, {}},
      {"only A to Z are lower-cased", {{10, 4, "svchost.exe"}, {20, 10, "MSPUB\xC3\x89.EXE"}}, {}},
      {"the launcher is not a server of its own", {{10, 10, "svchost.exe"}}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(publisher_pids(c.processes, "mspub.exe", "svchost.exe"), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tarvoke
