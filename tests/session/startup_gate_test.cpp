// The start-up gate: one holder at a time, a bounded wait, and a release that only the holder
// can make.

#include "session/startup_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace tarvoke {
namespace {

using namespace std::chrono_literals;

TEST(StartupGateThreaded, FreeGateIsTakenAndAHeldOneTimesOut) {
  StartupGate gate;
  ASSERT_TRUE(gate.enter(0s));
  std::thread other([&] { EXPECT_FALSE(gate.enter(20ms)); });
  other.join();
  gate.leave(true);
  EXPECT_TRUE(gate.enter(0s));
  gate.leave(true);
}

TEST(StartupGateThreaded, SecondWorkerWaitsUntilTheFirstLeaves) {
  StartupGate gate;
  ASSERT_TRUE(gate.enter(60s));
  std::atomic<bool> first_left{false};
  std::atomic<bool> second_held{false};
  std::thread second([&] {
    const bool held = gate.enter(600s);
    // Taken only after the first holder let go.
    EXPECT_TRUE(first_left.load());
    second_held = held;
    gate.leave(held);
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(second_held.load());
  first_left = true;
  gate.leave(true);
  second.join();
  EXPECT_TRUE(second_held.load());
}

TEST(StartupGateThreaded, LeavingWithoutHoldingDoesNotFreeTheGate) {
  StartupGate gate;
  ASSERT_TRUE(gate.enter(0s));
  std::thread gave_up([&] {
    const bool held = gate.enter(10ms);
    EXPECT_FALSE(held);
    gate.leave(held);
  });
  gave_up.join();
  std::thread next([&] { EXPECT_FALSE(gate.enter(10ms)); });
  next.join();
  gate.leave(true);
}

TEST(StartupGateThreaded, AtMostOneHolderAmongManyWorkers) {
  StartupGate gate;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<int> entries{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        const bool held = gate.enter(600s);
        ASSERT_TRUE(held);
        const int now = ++inside;
        int seen = most_inside.load();
        while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
        }
        ++entries;
        --inside;
        gate.leave(held);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(most_inside.load(), 1);
  EXPECT_EQ(entries.load(), 8 * 200);
}

TEST(StartupGateThreaded, ProgramWideGateIsOneGate) {
  ASSERT_TRUE(enter_startup_gate(0s));
  std::thread other([] { EXPECT_FALSE(enter_startup_gate(10ms)); });
  other.join();
  leave_startup_gate(true);
  std::thread after([] {
    const bool held = enter_startup_gate(0s);
    EXPECT_TRUE(held);
    leave_startup_gate(held);
  });
  after.join();
}

TEST(StartupGatePass, LeavesOnceAndOnlyWhatItHeld) {
  auto first = std::make_optional<StartupGatePass>(0s);
  ASSERT_TRUE(first->held());
  {
    StartupGatePass refused(0s);
    EXPECT_FALSE(refused.held());
  }  // dropping a pass that did not get in leaves the gate shut
  EXPECT_FALSE(StartupGatePass(0s).held());

  first->leave();
  StartupGatePass second(0s);
  ASSERT_TRUE(second.held());
  first.reset();  // must not free the gate that the second pass now holds
  EXPECT_FALSE(StartupGatePass(0s).held());
}

}  // namespace
}  // namespace tarvoke
