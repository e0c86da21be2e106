#include "supervision/watchdog.h"

#include <thread>

#include <gtest/gtest.h>

#include "support/capturing_sink.h"
#include "support/child_process.h"

namespace tarvoke {
namespace {

using testing_support::CapturingSink;
using testing_support::PausedChild;

bool has_deadline(WorkerSlot& slot) {
  return slot.with_fields([](WorkerSlot::Fields& fields) { return fields.deadline.has_value(); });
}

TEST(Watchdog, KillsTheServerOfAStepPastItsDeadlineOnce) {
  CapturingSink sink;
  PausedChild server;
  WorkerBoard board = make_worker_board(2, std::chrono::seconds(0));
  board[1]->set_process(server.open());
  auto guard = board[1]->begin_step("export");

  watchdog_pass(board);
  EXPECT_EQ(server.wait_for_signal(), SIGKILL);
  EXPECT_EQ(sink.err(), "worker 2: export timed out after 0s; killed its Publisher\n");
  EXPECT_TRUE(board[1]->was_killed());
  EXPECT_FALSE(has_deadline(*board[1]));

  // The same step is not acted on again, nor a new step while the mark stands.
  watchdog_pass(board);
  auto next = board[1]->begin_step("close");
  watchdog_pass(board);
  EXPECT_EQ(sink.err(), "worker 2: export timed out after 0s; killed its Publisher\n");
  EXPECT_TRUE(has_deadline(*board[1]));
}

// A worker whose server stayed busy to the step's deadline ends it itself, with the watchdog's
// line; whichever of the two acts first, the server is killed and the line said once.
TEST(Watchdog, AWorkerEndsABusyServerAsTheWatchdogWouldAndOnlyOnce) {
  for (const bool watchdog_first : {false, true}) {
    SCOPED_TRACE(watchdog_first);
    CapturingSink sink;
    PausedChild server;
    WorkerBoard board = make_worker_board(2, std::chrono::seconds(0));
    board[1]->set_process(server.open());
    auto guard = board[1]->begin_step("open");
    if (watchdog_first) watchdog_pass(board);
    board[1]->kill_unresponsive_server();
    watchdog_pass(board);
    EXPECT_EQ(server.wait_for_signal(), SIGKILL);
    EXPECT_EQ(sink.err(), "worker 2: open timed out after 0s; killed its Publisher\n");
    EXPECT_TRUE(board[1]->was_killed());
  }
}

// A server whose process is unknown cannot be ended: its worker is left behind at the deadline,
// once, and the file in its hands fails in its place. A start is left to the runtime's own limit
// where the runtime keeps one.
TEST(Watchdog, AWorkerWhoseServerProcessIsUnknownIsLeftBehindOnce) {
  struct Case {
    const char* step;
    const char* in_hand;
    std::string err;
    std::string out;
  };
  const std::string left = "worker 1: open timed out after 0s; its Publisher process is unknown; going on without this worker\n";
  const Case cases[] = {
      {"open", "/in/a.pub", left, "FAIL /in/a.pub (timed out; its Publisher process is unknown)\n"},
      {"open", nullptr, left, ""},
      {"startup", "/in/a.pub", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    CapturingSink sink;
    WorkerBoard board = make_worker_board(1, std::chrono::seconds(0));
    if (c.in_hand != nullptr) board[0]->hold(Job{platform::native_from_utf8(c.in_hand), {}}, 1, WorkerSlot::Clock::now());
    {
      auto guard = board[0]->begin_step(c.step);
      watchdog_pass(board);
      watchdog_pass(board);
    }
    // The worker's late steps, such as ending its session, add nothing.
    auto late = board[0]->begin_step("quit");
    if (c.err.empty()) late.end();
    watchdog_pass(board);
    EXPECT_EQ(sink.err(), c.err);
    EXPECT_EQ(sink.out(), c.out);
    EXPECT_FALSE(board[0]->was_killed());
    const bool left_behind = !c.err.empty();
    EXPECT_EQ(board[0]->left_behind(), left_behind);
    EXPECT_EQ(board[0]->with_fields([](WorkerSlot::Fields& fields) { return fields.failed_in_hand; }),
              left_behind && c.in_hand != nullptr);
  }
}

// A released file is not failed for a worker left behind later, in its session's end.
TEST(Watchdog, AFileReleasedBeforeTheStepIsNotFailedAgain) {
  CapturingSink sink;
  WorkerBoard board = make_worker_board(1, std::chrono::seconds(0));
  board[0]->hold(Job{platform::native_from_utf8("/in/a.pub"), {}}, 1, WorkerSlot::Clock::now());
  board[0]->release();
  auto guard = board[0]->begin_step("quit");
  watchdog_pass(board);
  EXPECT_TRUE(board[0]->left_behind());
  EXPECT_EQ(sink.out(), "");
}

TEST(Watchdog, AFailedKillLeavesTheMarkClear) {
  CapturingSink sink;
  PausedChild server;
  WorkerBoard board = make_worker_board(1, std::chrono::seconds(0));
  board[0]->set_process(server.open());
  server.kill_and_reap();  // gone before the watchdog acts: terminating it fails
  auto guard = board[0]->begin_step("open");
  watchdog_pass(board);
  EXPECT_EQ(sink.err(), "worker 1: open timed out after 0s; failed to kill its Publisher\n");
  EXPECT_FALSE(board[0]->was_killed());
  EXPECT_FALSE(has_deadline(*board[0]));
}

TEST(Watchdog, LeavesIdleAndTimelyWorkersAlone) {
  CapturingSink sink;
  PausedChild server;
  WorkerBoard board = make_worker_board(2, std::chrono::seconds(3600));
  board[0]->set_process(server.open());
  auto guard = board[0]->begin_step("export");  // far from its deadline; board[1] never begins a step
  watchdog_pass(board);
  EXPECT_EQ(sink.err(), "");
  EXPECT_FALSE(board[0]->was_killed());
  EXPECT_TRUE(has_deadline(*board[0]));
}

TEST(Watchdog, RunsUntilStoppedAndCatchesAHangOnTheWay) {
  CapturingSink sink;
  PausedChild server;
  WorkerBoard board = make_worker_board(1, std::chrono::seconds(0));
  board[0]->set_process(server.open());
  WatchdogStop stop;
  std::thread watchdog([&] { run_watchdog(board, stop); });
  {
    auto guard = board[0]->begin_step("open");
    EXPECT_EQ(server.wait_for_signal(), SIGKILL);  // returns once a pass has killed it
  }
  stop.set();
  watchdog.join();
  EXPECT_EQ(sink.err(), "worker 1: open timed out after 0s; killed its Publisher\n");
}

}  // namespace
}  // namespace tarvoke
