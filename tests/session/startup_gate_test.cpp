// The start-up gate: one holder at a time, a bounded wait, and a release that only the holder
// can make.

#include "session/startup_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvoke {
namespace {

using namespace std::chrono_literals;

// The program's gate is free: it can be entered (and is left again at once).
bool gate_is_free_here() {
  const bool held = enter_startup_gate(0s);
  leave_startup_gate(held);
  return held;
}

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

// A lock of this test's own, so that runs elsewhere on the machine neither see it nor hold it.
class TestLockName {
 public:
  TestLockName()
      : name_("tarvoke-test-lock-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {}
  TestLockName(const TestLockName&) = delete;
  TestLockName& operator=(const TestLockName&) = delete;
  ~TestLockName() {
#ifndef _WIN32
    std::filesystem::remove("/tmp/" + name_ + ".lock");
#endif
  }
  const char* c_str() const { return name_.c_str(); }

 private:
  std::string name_;
};

TEST(StartupGatePass, LeavesOnceAndOnlyWhatItHeld) {
  const TestLockName lock;
  auto first = std::make_optional<StartupGatePass>(0s, lock.c_str());
  ASSERT_TRUE(first->held());
  {
    StartupGatePass refused(0s, lock.c_str());
    EXPECT_FALSE(refused.held());
  }  // dropping a pass that did not get in leaves the gate shut
  EXPECT_FALSE(StartupGatePass(0s, lock.c_str()).held());

  first->leave();
  StartupGatePass second(0s, lock.c_str());
  ASSERT_TRUE(second.held());
  first.reset();  // must not free the gate that the second pass now holds
  EXPECT_FALSE(StartupGatePass(0s, lock.c_str()).held());
}

// The machine's lock has one owner across threads and processes alike (another thread stands
// for another run here): a pass that finds it taken is not held, though the program's gate was
// free, and the program's gate is free again after it.
TEST(StartupGateThreaded, TheMachinesLockHasOneOwnerUntilItLetsGo) {
  using platform::MachineLock;
  const TestLockName lock;
  std::optional<MachineLock> other_run;
  ASSERT_EQ(MachineLock::take(lock.c_str(), 0ms, other_run), MachineLock::Outcome::taken);
  std::thread worker([&] {
    {
      StartupGatePass refused(0s, lock.c_str());
      EXPECT_FALSE(refused.held());
    }
    std::optional<MachineLock> again;
    EXPECT_EQ(MachineLock::take(lock.c_str(), 0ms, again), MachineLock::Outcome::timed_out);
    EXPECT_FALSE(again.has_value());
  });
  worker.join();
  EXPECT_TRUE(gate_is_free_here());

  other_run.reset();
  std::thread later([&] { EXPECT_TRUE(StartupGatePass(0s, lock.c_str()).held()); });
  later.join();
}

}  // namespace
}  // namespace tarvoke
