/*
 * Exercises the state of one worker that the worker and the watchdog share: the current step's
 * label and deadline, the killed mark and the recorded server process. The tests use the slot's
 * own calls where they can, and with_fields to read a field or to play the watchdog's part. No
 * watchdog runs here, so a deadline that passes changes nothing by itself.
 */
#include "supervision/worker_board.h"

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace tarvoke {
namespace {

using Clock = WorkerSlot::Clock;

// Gives a copy, so the caller compares a value and holds nothing that points into the slot.
std::optional<Clock::time_point> deadline_of(WorkerSlot& slot) {
  return slot.with_fields([](WorkerSlot::Fields& fields) { return fields.deadline; });
}
std::string step_of(WorkerSlot& slot) {
  return slot.with_fields([](WorkerSlot::Fields& fields) { return std::string(fields.step); });
}

TEST(WorkerSlot, AStepSetsItsDeadlineAndTheGuardEndsIt) {
  WorkerSlot slot(std::chrono::seconds(120));
  EXPECT_FALSE(deadline_of(slot));
  EXPECT_EQ(step_of(slot), "");
  {
    // Reading the clock on both sides of begin_step brackets the deadline: it must lie between
    // before + 120 s and after + 120 s, however long the thread was held up.
    const auto before = Clock::now();
    auto guard = slot.begin_step("open");
    const auto after = Clock::now();
    const auto deadline = deadline_of(slot);
    ASSERT_TRUE(deadline);
    EXPECT_GE(*deadline, before + std::chrono::seconds(120));
    EXPECT_LE(*deadline, after + std::chrono::seconds(120));
    EXPECT_EQ(step_of(slot), "open");
  }
  EXPECT_FALSE(deadline_of(slot));
  EXPECT_EQ(step_of(slot), "open");  // the label stays after the step
}

TEST(WorkerSlot, TheGuardEndsTheStepWhenTheStepThrows) {
  WorkerSlot slot(std::chrono::seconds(5));
  try {
    auto guard = slot.begin_step("export");
    throw std::runtime_error("failure inside the step");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(deadline_of(slot));
}

TEST(WorkerSlot, EndingAStepTheWatchdogAlreadyClearedIsHarmless) {
  WorkerSlot slot(std::chrono::seconds(5));
  auto guard = slot.begin_step("close");
  // Plays the watchdog, which clears the deadline of a step it has acted on while the worker's
  // guard is still alive.
  slot.with_fields([](WorkerSlot::Fields& fields) { fields.deadline.reset(); });
  guard.end();
  guard.end();  // a second end does nothing
  EXPECT_FALSE(deadline_of(slot));
}

TEST(WorkerSlot, KilledLastsUntilTheNextServerIsRecorded) {
  WorkerSlot slot(std::chrono::seconds(5));
  slot.with_fields([](WorkerSlot::Fields& fields) { fields.killed = true; });
  // A whole step, begun and ended, must leave the mark standing, and so must closing the process.
  slot.begin_step("export").end();
  EXPECT_TRUE(slot.was_killed());
  slot.close_process();
  EXPECT_TRUE(slot.was_killed());
  slot.set_process(std::nullopt);  // also when no handle is recorded
  EXPECT_FALSE(slot.was_killed());
}

TEST(WorkerSlot, CloseProcessClosesTheHandleOnce) {
  testing_support::PausedChild child;
  WorkerSlot slot(std::chrono::seconds(5));
  slot.close_process();  // nothing recorded: nothing happens
  slot.set_process(child.open());
  EXPECT_TRUE(slot.with_fields([](WorkerSlot::Fields& fields) { return fields.process && fields.process->is_open(); }));
  slot.close_process();
  EXPECT_FALSE(slot.with_fields([](WorkerSlot::Fields& fields) { return fields.process.has_value(); }));
  slot.close_process();
}

TEST(WorkerBoard, OneIdleSlotPerWorkerHoldingTheTimeLimit) {
  const WorkerBoard board = make_worker_board(3, std::chrono::seconds(42));
  ASSERT_EQ(board.size(), 3u);
  for (const auto& slot : board) {
    EXPECT_EQ(slot->timeout(), std::chrono::seconds(42));
    EXPECT_FALSE(deadline_of(*slot));
    EXPECT_FALSE(slot->was_killed());
  }
}

}  // namespace
}  // namespace tarvoke
