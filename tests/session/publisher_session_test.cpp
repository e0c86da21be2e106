// Publisher sessions against the real stand-in server: start, identification of its process,
// the macro setting, the end with and without "Quit", and a server killed in a call.

#include "session/publisher_session.h"
#include "supervision/worker_board.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "automation/error_text.h"
#include "support/capturing_sink.h"
#include "support/child_process.h"
#include "session/com_apartment.h"
#include "session/publisher_process.h"
#include "session/startup_gate.h"

extern char** environ;

namespace tarvoke {
namespace {

using namespace std::chrono_literals;
using testing_support::CapturingSink;

const std::filesystem::path& own_executable() {
  static const auto path = std::filesystem::read_symlink("/proc/self/exe");
  return path;
}

bool server_is_built() {
  // A regular file: the build tree also holds a folder of that name.
  return std::filesystem::is_regular_file(own_executable().parent_path() / platform::server_image_name());
}

struct SlotView {
  bool has_process = false;
  bool has_deadline = false;
  std::string step;
  bool killed = false;
};

SlotView view(WorkerSlot& slot) {
  return slot.with_fields([](WorkerSlot::Fields& f) {
    return SlotView{f.process.has_value() && f.process->is_open(), f.deadline.has_value(), f.step, f.killed};
  });
}

// What the watchdog does to an overdue worker: mark the slot, then kill its server.
bool kill_as_watchdog(WorkerSlot& slot) {
  return slot.with_fields([](WorkerSlot::Fields& f) {
    if (!f.process) return false;
    f.killed = true;
    return f.process->terminate();
  });
}

// The server process without the mark, as when it crashes by itself.
bool kill_unmarked(WorkerSlot& slot) {
  return slot.with_fields([](WorkerSlot::Fields& f) { return f.process && f.process->terminate(); });
}

bool gate_is_free() {
  const bool held = enter_startup_gate(0s);
  leave_startup_gate(held);
  return held;
}

bool is_disconnect(HRESULT code) {
  return code == platform::call_failed_hresult || code == platform::server_unavailable_hresult;
}

const std::string macros_warning = "warning: could not disable Publisher macros: ";
const std::string quit_warning = "warning: Publisher.Quit failed: ";

// ---- without a server ------------------------------------------------------------------------

// With no server beside the executable. When this build has one, the test runs a copy of
// itself from a folder without it.
TEST(PublisherSession, StartFailsWhenPublisherIsNotRegistered) {
  const char* marker = std::getenv("TARVOKE_TEST_MARKER");
  if (server_is_built()) {
    ASSERT_EQ(marker, nullptr) << "the copy must not find a server";
    testing_support::ScratchFolder dir;
    const auto copy = dir.path() / own_executable().filename();
    std::filesystem::copy_file(own_executable(), copy);
    const auto marker_path = dir.path() / "passed";
    const std::string marker_variable = "TARVOKE_TEST_MARKER=" + marker_path.string();
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
    environment.push_back(const_cast<char*>(marker_variable.c_str()));
    environment.push_back(nullptr);
    std::string program = copy.string();
    std::string filter = "--gtest_filter=PublisherSession.StartFailsWhenPublisherIsNotRegistered";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environment.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists(marker_path));
    return;
  }

  auto apartment = ComApartment::enter();
  ASSERT_TRUE(apartment.has_value()) << apartment.error().message;
  WorkerSlot slot(120s);
  CapturingSink output;
  const auto session = start_session(slot);
  ASSERT_FALSE(session.has_value());
#ifdef _WIN32
  EXPECT_EQ(session.error(), "Publisher is not registered: " + error_text(CO_E_CLASSSTRING, nullptr));
#else
  // The runtime's own registry says where it looked: beside this executable, then where an
  // installation puts the server.
  const auto folder = own_executable().parent_path();
  EXPECT_EQ(session.error(), "Publisher is not registered: " + error_text(CO_E_CLASSSTRING, nullptr) +
                                 "; pubserver was looked for at " + (folder / "pubserver").string() + " and at " +
                                 (folder.parent_path() / "libexec" / "tarvoke" / "pubserver").string());
#endif
  EXPECT_EQ(output.err(), "");
  const auto fields = view(slot);
  EXPECT_EQ(fields.step, "startup");
  EXPECT_FALSE(fields.has_deadline);
  EXPECT_FALSE(fields.has_process);
  EXPECT_TRUE(gate_is_free());
  if (marker != nullptr) std::ofstream(marker) << "passed\n";
}

TEST(ComApartmentThreaded, SecondSetUpOnTheSameThreadIsBalancedAndAChangedModeFails) {
  auto first = ComApartment::enter();
  ASSERT_TRUE(first.has_value());
  auto again = ComApartment::enter();  // S_FALSE: success, to be balanced as well
  EXPECT_TRUE(again.has_value());

  std::thread other([] {
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
    const auto changed = ComApartment::enter();
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().code, RPC_E_CHANGED_MODE);
    EXPECT_EQ(changed.error().message, error_text(RPC_E_CHANGED_MODE, nullptr));
    CoUninitialize();
  });
  other.join();
}

// ---- with the server -------------------------------------------------------------------------

class PublisherSessionServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_is_built()) GTEST_SKIP() << "pubserver is not built";
    ::unsetenv("PUBSERVER_FAULTS");
    apartment_.emplace(ComApartment::enter());
    ASSERT_TRUE(apartment_->has_value());
  }
  void TearDown() override { ::unsetenv("PUBSERVER_FAULTS"); }

  static void inject(const char* faults) { ::setenv("PUBSERVER_FAULTS", faults, 1); }

 private:
  std::optional<Expected<ComApartment, ComError>> apartment_;
};

TEST_F(PublisherSessionServer, StartIdentifiesTheServerAndEndQuitsIt) {
  const auto servers_before = snapshot_publisher_pids();
  WorkerSlot slot(120s);
  CapturingSink output;
  auto session = start_session(slot);
  ASSERT_TRUE(session.has_value()) << session.error();
  // Ours is among the servers that appeared while it started; other runs on the machine may
  // start and end servers of their own meanwhile, so only those that appeared are followed.
  ProcessIdSet started;
  for (const auto pid : snapshot_publisher_pids()) {
    if (!servers_before.contains(pid)) started.insert(pid);
  }
  EXPECT_FALSE(started.empty());
  auto fields = view(slot);
  EXPECT_TRUE(fields.has_process);
  EXPECT_FALSE(fields.has_deadline);
  EXPECT_EQ(fields.step, "configure");
  EXPECT_TRUE(gate_is_free());

  end_session(std::move(*session));
  fields = view(slot);
  EXPECT_EQ(fields.step, "quit");
  EXPECT_FALSE(fields.has_deadline);
  EXPECT_FALSE(fields.has_process);
  EXPECT_EQ(output.err(), "");
  // The server that quit is gone again.
  const auto still_there = [&] {
    ProcessIdSet left;
    for (const auto pid : snapshot_publisher_pids()) {
      if (started.contains(pid)) left.insert(pid);
    }
    return left;
  };
  ProcessIdSet left = still_there();
  for (int attempt = 0; attempt < 1000 && !left.empty(); ++attempt) {
    std::this_thread::sleep_for(10ms);
    left = still_there();
  }
  EXPECT_TRUE(left.empty()) << left.size() << " server(s) that started with this session still run";
}

TEST_F(PublisherSessionServer, TwoWorkersStartingTogetherEachIdentifyTheirOwnServer) {
  CapturingSink output;
  WorkerSlot slots[2] = {WorkerSlot(120s), WorkerSlot(120s)};
  std::barrier started(3);  // both workers and the test
  std::barrier killed(3);
  HRESULT codes[2] = {S_OK, S_OK};
  std::string errors[2];

  auto worker = [&](int index) {
    auto apartment = ComApartment::enter();
    ASSERT_TRUE(apartment.has_value());
    auto session = start_session(slots[index]);
    started.arrive_and_wait();
    killed.arrive_and_wait();
    if (!session) {
      errors[index] = session.error();
      return;
    }
    const Variant level[] = {Variant::i4(3)};
    const auto result = call(session->application(), "AutomationSecurity", DISPATCH_PROPERTYPUT, level);
    if (!result) codes[index] = result.error().code;
    end_session(std::move(*session));
  };
  std::thread first(worker, 0);
  std::thread second(worker, 1);
  started.arrive_and_wait();
  // Killing the first worker's server through its own handle must leave the second's alone.
  const bool terminated = kill_as_watchdog(slots[0]);
  killed.arrive_and_wait();
  first.join();
  second.join();

  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  EXPECT_TRUE(terminated);
  EXPECT_TRUE(is_disconnect(codes[0])) << hresult_hex(codes[0]);
  EXPECT_EQ(codes[1], S_OK) << hresult_hex(codes[1]);
  // No identification warning, and the killed session ended without "Quit".
  EXPECT_EQ(output.err(), "");
  EXPECT_EQ(view(slots[0]).step, "configure");
  EXPECT_EQ(view(slots[1]).step, "quit");
  for (auto& slot : slots) EXPECT_FALSE(view(slot).has_process);
}

TEST_F(PublisherSessionServer, ServerKilledInACallFailsItAndTheEndSkipsQuit) {
  inject("Open:hang");
  WorkerSlot slot(120s);
  CapturingSink output;
  auto session = start_session(slot);
  ASSERT_TRUE(session.has_value()) << session.error();

  std::atomic<bool> killed{false};
  std::thread watchdog([&] {
    // The call is on its way once the step has begun; give it time to reach the server.
    while (view(slot).step != std::string("open")) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(300ms);
    killed = kill_as_watchdog(slot);
  });
  std::vector<Variant> arguments;
  arguments.push_back(Variant::text("/nonexistent/hangs.pub"));
  arguments.push_back(Variant::boolean(true));
  arguments.push_back(Variant::boolean(false));
  arguments.push_back(Variant::i4(3));
  Expected<Variant, ComError> result = Variant();
  {
    auto step = slot.begin_step("open");
    result = call(session->application(), "Open", DISPATCH_METHOD, arguments);
  }
  watchdog.join();
  ASSERT_TRUE(killed.load());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, platform::call_failed_hresult) << result.error().message;
  EXPECT_EQ(result.error().message, "Open: " + error_text(platform::call_failed_hresult, nullptr));
  EXPECT_TRUE(slot.was_killed());

  end_session(std::move(*session));
  // "Quit" on the dead server would have failed with a warning.
  EXPECT_EQ(output.err(), "");
  EXPECT_EQ(view(slot).step, "open");
  EXPECT_FALSE(view(slot).has_process);
  EXPECT_TRUE(slot.was_killed());  // cleared only by the next start
}

TEST_F(PublisherSessionServer, QuitOnAVanishedServerWarnsAndStillEnds) {
  WorkerSlot slot(120s);
  CapturingSink output;
  auto session = start_session(slot);
  ASSERT_TRUE(session.has_value()) << session.error();
  ASSERT_TRUE(kill_unmarked(slot));
  end_session(std::move(*session));
  const std::string printed = output.err();
  EXPECT_EQ(printed.rfind(quit_warning, 0), 0U) << printed;
  EXPECT_NE(printed.find("(0x800706B"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
  EXPECT_FALSE(view(slot).has_process);
}

// Publisher enables every macro when automation starts it: a start whose macro level is not
// confirmed ends that server and tries one more, and fails when that one is no better. A
// server that is busy at first is waited for; one busy past the step's deadline is a hung one.
TEST_F(PublisherSessionServer, AStartSucceedsOnlyWithMacrosConfirmedOff) {
  struct Case {
    const char* faults;
    std::chrono::seconds timeout;
    bool started;
    std::vector<std::string> error_lines;  // the beginnings of the lines on standard error
  };
  const std::string busy_warning = macros_warning + "looking up member 'AutomationSecurity' failed: ";
  const std::string killed_line = "worker 1: configure timed out after 1s; killed its Publisher";
  const Case cases[] = {
      {"startup:busy=1500", 120s, true, {}},
      {"AutomationSecurity:fail", 120s, false,
       {macros_warning + "AutomationSecurity: ", macros_warning + "AutomationSecurity: "}},
      {"startup:busy=60000", 1s, false, {killed_line, busy_warning, killed_line, busy_warning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    inject(c.faults);
    WorkerSlot slot(c.timeout);
    CapturingSink output;
    auto session = start_session(slot);
    EXPECT_TRUE(gate_is_free());
    std::vector<std::string> lines;
    std::istringstream printed(output.err());
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.error_lines.size()) << output.err();
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.error_lines[i], 0), 0U) << lines[i];
    if (c.started) {
      ASSERT_TRUE(session.has_value()) << session.error();
      EXPECT_TRUE(view(slot).has_process);
      end_session(std::move(*session));
      EXPECT_EQ(output.err(), "");  // "Quit" worked
      continue;
    }
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error(), "could not start Publisher: its macros could not be disabled");
    EXPECT_FALSE(view(slot).has_process);
  }
}

TEST_F(PublisherSessionServer, ServerThatDiesAtStartFailsTheStartAndFreesTheGate) {
  inject("startup:crash");
  WorkerSlot slot(120s);
  CapturingSink output;
  const auto session = start_session(slot);
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error().rfind("could not start Publisher: ", 0), 0U) << session.error();
  // No "after" snapshot, so no identification warning.
  EXPECT_EQ(output.err(), "");
  EXPECT_TRUE(gate_is_free());
  const auto fields = view(slot);
  EXPECT_FALSE(fields.has_process);
  EXPECT_FALSE(fields.has_deadline);
}

TEST_F(PublisherSessionServer, AStartThatHangsEndsAtTheStepsDeadlineAndSaysSo) {
  inject("startup:hang");
  WorkerSlot slot(1s);
  CapturingSink output;
  const auto started = std::chrono::steady_clock::now();
  const auto session = start_session(slot);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(session.error().rfind("could not start Publisher: no answer within 1s: ", 0), 0U) << session.error();
  // Well short of the runtime's own 30 s.
  EXPECT_LT(took, 20s);
  EXPECT_EQ(output.err(), "");
  EXPECT_TRUE(gate_is_free());
  EXPECT_FALSE(view(slot).has_process);
}

TEST_F(PublisherSessionServer, StartWithoutTheGateStillRecordsTheServerTheRuntimeStarted) {
  // Another worker holds the gate for longer than this worker's time limit, so no snapshot
  // could tell this worker's server from another's; the runtime started it and knows it.
  ASSERT_TRUE(enter_startup_gate(0s));
  WorkerSlot slot(1s);
  CapturingSink output;
  auto session = start_session(slot);
  leave_startup_gate(true);
  ASSERT_TRUE(session.has_value()) << session.error();
  EXPECT_EQ(output.err(), "");
  EXPECT_TRUE(view(slot).has_process);
  const Variant level[] = {Variant::i4(3)};
  EXPECT_TRUE(call(session->application(), "AutomationSecurity", DISPATCH_PROPERTYPUT, level).has_value());
  end_session(std::move(*session));
  EXPECT_EQ(view(slot).step, "quit");
}

TEST_F(PublisherSessionServer, AStartWaitsOnNoOtherStartOfThisRunOrOfAnotherOnTheMachine) {
  // The runtime names the server it started, so nothing another start holds may keep this one:
  // neither the program's gate (another worker) nor the machine's lock (another run).
  const struct {
    const char* held_by;
    bool program_gate;
  } cases[] = {{"another worker of this run", true}, {"another run on the machine", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held_by);
    std::optional<platform::MachineLock> machine_lock;
    if (c.program_gate) {
      ASSERT_TRUE(enter_startup_gate(0s));
    } else {
      ASSERT_EQ(platform::MachineLock::take(machine_startup_lock_name, 30'000ms, machine_lock),
                platform::MachineLock::Outcome::taken);
    }
    // A time limit far beyond the guard below: a start that waited on the gate would still wait.
    WorkerSlot slot(600s);
    CapturingSink output;
    auto start = std::async(std::launch::async, [&slot] {
      auto apartment = ComApartment::enter();
      auto session = start_session(slot);
      const bool started = session.has_value();
      if (session) end_session(std::move(*session));
      return started;
    });
    // A guard against a hang, not a measure.
    const bool finished = start.wait_for(60s) == std::future_status::ready;
    if (c.program_gate) leave_startup_gate(true);
    machine_lock.reset();
    EXPECT_TRUE(finished) << "the start waited on what another start holds";
    EXPECT_TRUE(start.get());
    EXPECT_EQ(output.err(), "");
  }
}

TEST_F(PublisherSessionServer, RestartAfterAKillClearsTheMarkAndRecordsTheNewServer) {
  WorkerSlot slot(120s);
  CapturingSink output;
  auto first = start_session(slot);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(kill_as_watchdog(slot));
  end_session(std::move(*first));
  ASSERT_TRUE(slot.was_killed());

  auto second = start_session(slot);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(slot.was_killed());
  EXPECT_TRUE(view(slot).has_process);
  end_session(std::move(*second));
  EXPECT_EQ(output.err(), "");
}

}  // namespace
}  // namespace tarvoke
