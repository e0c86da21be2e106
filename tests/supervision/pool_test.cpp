/*
 * Runs run_pool with small worker and watchdog routines handed in as callables, then checks the
 * PoolCounts it returns, the text a CapturingSink caught and whatever the routines recorded in
 * captured variables. A worker pulls jobs from its JobReceiver until take() comes back empty, and
 * counts each result in one of two counters. Most tests pair it with a watchdog that merely polls
 * its stop flag; the left-behind test uses the real run_watchdog. Results are read after run_pool
 * returns, which relies on the workers having ended, so the test where one has not keeps its state
 * in a shared_ptr.
 */
#include "supervision/pool.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/capturing_sink.h"
#include "platform/console.h"
#include "supervision/watchdog.h"

namespace tarvoke {
namespace {

using testing_support::CapturingSink;

// Numbers start at 1: a count of 2 gives /in/file1.pub to /in/file1.pdf and /in/file2.pub to
// /in/file2.pdf. No two jobs are equal, so they can serve as map keys. The files need not exist,
// since no worker here opens them.
std::vector<Job> numbered_files(int count) {
  std::vector<Job> files;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "/in/file" + std::to_string(i);
    files.push_back(Job{platform::native_from_utf8(name + ".pub"), platform::native_from_utf8(name + ".pdf")});
  }
  return files;
}

// Workers the way the pool expects them: count, then print.
void converting_worker(std::uint64_t, WorkerSlot&, JobReceiver& jobs, Counter& converted, Counter&, const RunConfig&) {
  while (auto job = jobs.take()) {
    ++converted;
    platform::print_out("OK   {}\n", platform::display_path(job->source));
  }
}

void failing_worker(std::uint64_t, WorkerSlot&, JobReceiver& jobs, Counter&, Counter& failed, const RunConfig&) {
  while (auto job = jobs.take()) {
    ++failed;
    platform::print_out("FAIL {} (it failed)\n", platform::display_path(job->source));
  }
}

// Returns with the queue still full, so the pool has to finish without its jobs being drained.
void idle_worker(std::uint64_t, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) {}

// A watchdog that keeps watching until told to stop.
void polling_watchdog(WorkerBoard&, const WatchdogStop& stop) {
  while (!stop.is_set()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Pool, EveryFileGoesToExactlyOneWorker) {
  CapturingSink sink;
  // Guards taken and numbers, which four workers write at once.
  std::mutex mutex;
  std::map<Job, int> taken;
  std::set<std::uint64_t> numbers;
  const WorkerRoutine worker = [&](std::uint64_t number, WorkerSlot&, JobReceiver& jobs, Counter& converted, Counter&, const RunConfig&) {
    {
      std::lock_guard lock(mutex);
      // Recorded before the first take(), so a worker that finds the queue already empty still
      // shows up in the set.
      numbers.insert(number);
    }
    while (auto job = jobs.take()) {
      {
        std::lock_guard lock(mutex);
        // A new key starts at 0, so a file handed out twice would end at 2. Together with the size
        // check of 50, this proves that none was missed or repeated.
        ++taken[*job];
      }
      ++converted;
    }
  };
  const auto files = numbered_files(50);
  const PoolCounts counts = run_pool(files, RunConfig{4, 120}, worker, polling_watchdog);
  EXPECT_EQ(counts.converted, 50u);
  EXPECT_EQ(counts.failed, 0u);
  EXPECT_EQ(taken.size(), 50u);
  EXPECT_TRUE(std::all_of(taken.begin(), taken.end(), [](const auto& entry) { return entry.second == 1; }));
  EXPECT_EQ(numbers, (std::set<std::uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(sink.err(), "");
}

TEST(Pool, CountsComeBackAndLinesAreWhole) {
  CapturingSink sink;
  const PoolCounts converted = run_pool(numbered_files(5), RunConfig{2, 120}, converting_worker, polling_watchdog);
  EXPECT_EQ(converted.converted, 5u);
  EXPECT_EQ(CapturingSink::lines(sink.out()).size(), 5u);
  // A second run in the same process must start its counts afresh: converted is 0 here despite the
  // 5 before.
  const PoolCounts failed = run_pool(numbered_files(3), RunConfig{2, 120}, failing_worker, polling_watchdog);
  EXPECT_EQ(failed.failed, 3u);
  EXPECT_EQ(failed.converted, 0u);
}

TEST(Pool, WorkersThatTakeNoJobLeaveEveryFileNotAttempted) {
  CapturingSink sink;
  const PoolCounts counts = run_pool(numbered_files(7), RunConfig{3, 120}, idle_worker, polling_watchdog);
  EXPECT_EQ(counts.converted, 0u);
  EXPECT_EQ(counts.failed, 0u);
  EXPECT_EQ(sink.out(), "");
}

TEST(Pool, AWorkerThatThrowsIsReportedAfterTheLowerNumberedOnesAndTheOthersGoOn) {
  CapturingSink sink;
  // Worker 2 throws on its third job, after counting two; the others wait for that, then
  // convert the rest.
  std::atomic<bool> worker2_threw{false};
  const WorkerRoutine worker = [&](std::uint64_t number, WorkerSlot&, JobReceiver& jobs, Counter& converted, Counter&, const RunConfig&) {
    // Without this wait the others could empty the queue before worker 2 got its third job, and
    // nothing would be thrown.
    if (number != 2) {
      while (!worker2_threw.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int taken = 0;
    while (auto job = jobs.take()) {
      if (number == 2 && ++taken == 3) {
        // Set before the throw, or the other workers would wait forever.
        worker2_threw = true;
        throw std::runtime_error("disk on fire");
      }
      ++converted;
      // Worker 1 keeps going a while, so the panic line must wait for it.
      if (number == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (number == 1) platform::print_err("worker 1 ended\n");
  };
  const PoolCounts counts = run_pool(numbered_files(40), RunConfig{3, 120}, worker, polling_watchdog);
  // Worker 2 counts two jobs and loses its third; the others convert the remaining 37, so 2 + 37 =
  // 39.
  EXPECT_EQ(counts.converted, 39u);  // the job worker 2 held when it failed is not attempted
  const std::string err = sink.err();
  const auto failure_text = err.find("disk on fire");
  const auto ended = err.find("worker 1 ended\n");
  const auto panicked = err.find("worker 2: panicked\n");
  ASSERT_NE(failure_text, std::string::npos) << err;
  ASSERT_NE(panicked, std::string::npos) << err;
  ASSERT_NE(ended, std::string::npos) << err;
  EXPECT_LT(failure_text, panicked);
  EXPECT_LT(ended, panicked);
  EXPECT_EQ(err.find("worker 1: panicked"), std::string::npos);
  EXPECT_EQ(err.find("worker 3: panicked"), std::string::npos);
}

TEST(Pool, PanicLinesComeInWorkerOrder) {
  CapturingSink sink;
  // The delays are 30, 20 and 10 ms for workers 1, 2 and 3.
  const WorkerRoutine worker = [](std::uint64_t number, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) {
    // Higher numbers fail first; the lines still come 1, 2, 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (4 - static_cast<int>(number))));
    throw std::runtime_error("failure " + std::to_string(number));
  };
  run_pool(numbered_files(3), RunConfig{3, 120}, worker, polling_watchdog);
  std::vector<std::string> panics;
  // Standard error also carries the text of each exception, so only the panic lines are compared.
  for (const auto& line : CapturingSink::lines(sink.err())) {
    if (line.find("panicked") != std::string::npos) panics.push_back(line);
  }
  EXPECT_EQ(panics, (std::vector<std::string>{"worker 1: panicked", "worker 2: panicked", "worker 3: panicked"}));
}

TEST(Pool, TheWatchdogWatchesUntilTheLastWorkerHasEnded) {
  CapturingSink sink;
  std::atomic<int> workers_ended{0};
  // Stays -1 if the watchdog never saw the stop, which tells that apart from a stop with 0 workers
  // ended.
  std::atomic<int> ended_when_stopped{-1};
  WorkerBoard* board_seen = nullptr;
  const WorkerRoutine worker = [&](std::uint64_t number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted, Counter&, const RunConfig&) {
    EXPECT_EQ(slot.timeout(), std::chrono::seconds(77));
    while (auto job = jobs.take()) {
      // The uneven pace lets the workers end at different times; a stop given when the first one
      // ends would read 1 instead of 2.
      std::this_thread::sleep_for(std::chrono::milliseconds(number == 1 ? 30 : 1));
      ++converted;
    }
    ++workers_ended;
  };
  const WatchdogRoutine watchdog = [&](WorkerBoard& board, const WatchdogStop& stop) {
    board_seen = &board;
    EXPECT_EQ(board.size(), 2u);
    while (!stop.is_set()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended_when_stopped = workers_ended.load();
  };
  const PoolCounts counts = run_pool(numbered_files(6), RunConfig{2, 77}, worker, watchdog);
  EXPECT_EQ(counts.converted, 6u);
  EXPECT_NE(board_seen, nullptr);
  EXPECT_EQ(ended_when_stopped.load(), 2);
}

// A worker stuck in a call whose server cannot be ended is left behind: the pool returns
// without it, its file counted failed, and the state it shares stays valid when its call comes
// back after the run (AddressSanitizer sees a use after the pool's end).
TEST(Pool, AWorkerLeftBehindIsNotWaitedForAndItsLateResultIsDropped) {
  CapturingSink sink;
  struct Stuck {
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false;  // worker 1 holds a file: the other may take the rest
    bool released = false;
    bool returned = false;
    bool counted_late = false;
  };
  // The routine owns a share because the stuck worker still calls notify_all after setting
  // returned, when this test may already have finished.
  const auto stuck = std::make_shared<Stuck>();
  const WorkerRoutine worker = [stuck](std::uint64_t number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted,
                                       Counter&, const RunConfig&) {
    if (number != 1) {
      std::unique_lock lock(stuck->mutex);
      stuck->changed.wait(lock, [&] { return stuck->taken; });
    }
    while (auto job = jobs.take()) {
      if (number == 1) {
        slot.hold(*job, 1, platform::MonotonicClock::now());
        {
          std::lock_guard lock(stuck->mutex);
          stuck->taken = true;
        }
        stuck->changed.notify_all();
        // With no process in the slot the watchdog has nothing to kill, which leads to the
        // "process is unknown" line.
        slot.set_process(std::nullopt);
        {
          // The run's time limit is 0 s, so this step is overdue as soon as it begins. The other
          // worker begins no step and is left alone.
          auto step = slot.begin_step("open");
          std::unique_lock lock(stuck->mutex);
          stuck->changed.wait(lock, [&] { return stuck->released; });
        }
        {
          std::lock_guard lock(stuck->mutex);
          // The pool has already counted this file as failed; counting it here too would give 6
          // results for 5 files.
          if (!slot.left_behind()) {
            stuck->counted_late = true;
            ++converted;
          }
          stuck->returned = true;
        }
        stuck->changed.notify_all();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++converted;
    }
  };
  const PoolCounts counts = run_pool(numbered_files(5), RunConfig{2, 0}, worker, run_watchdog);
  EXPECT_EQ(counts.left_behind, 1u);
  EXPECT_EQ(counts.failed, 1u);
  EXPECT_EQ(counts.converted, 4u);
  EXPECT_TRUE(workers_left_behind());
  EXPECT_NE(sink.out().find("(timed out; its Publisher process is unknown)\n"), std::string::npos) << sink.out();

  {
    // Released only after run_pool has returned, so a pool that waited for the stuck worker would
    // hang here.
    std::lock_guard lock(stuck->mutex);
    stuck->released = true;
  }
  stuck->changed.notify_all();
  std::unique_lock lock(stuck->mutex);
  stuck->changed.wait(lock, [&] { return stuck->returned; });
  EXPECT_FALSE(stuck->counted_late);
}

TEST(PoolDeathTest, AThreadThatCannotBeCreatedStopsTheRunWithCode101) {
  // This style runs the test binary anew for the death check instead of only forking, which suits
  // code that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int started = 0;
  const ThreadStarter refuse_the_second = [&](std::function<void()> body) -> Expected<platform::Thread, platform::SystemError> {
    // The first thread really starts, so the exit happens with one already running. The 11
    // reappears in the expected message.
    if (++started == 2) return unexpected(platform::system_error(11));
    return platform::Thread::start(std::move(body));
  };
  EXPECT_EXIT(run_pool(numbered_files(4), RunConfig{2, 120}, idle_worker, polling_watchdog, refuse_the_second),
              testing::ExitedWithCode(101), "failed to spawn thread: .*\\(os error 11\\)");
}

}  // namespace
}  // namespace tarvoke
