#include "supervision/pool.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/console.h"

namespace tarvoke {

namespace {

std::atomic<bool> any_left_behind{false};

// How often the main thread looks for workers left behind while it waits for the others.
constexpr auto left_behind_check_interval = std::chrono::milliseconds(100);

[[noreturn]] void stop_after_spawn_failure(const platform::SystemError& error) {
  platform::print_err("fatal: failed to spawn thread: {}\n", error.text);
  // Threads already started still use the pool's state, so nothing is torn down.
  std::_Exit(101);
}

platform::Thread start_or_stop(const ThreadStarter& start_thread, std::function<void()> body) {
  auto thread = start_thread(std::move(body));
  if (!thread) stop_after_spawn_failure(thread.error());
  return std::move(thread).value();
}

// Everything a worker thread touches. Each thread holds a share of it, so a worker left behind
// and still blocked when the pool returns finds it intact whenever its call comes back.
struct PoolState {
  PoolState(const RunConfig& run_config, const WorkerRoutine& routine)
      : config(run_config),
        worker(routine),
        board(make_worker_board(run_config.workers, std::chrono::seconds(run_config.timeout_secs))),
        ended(run_config.workers, false) {}

  const RunConfig config;
  const WorkerRoutine worker;
  JobQueue queue;
  JobReceiver receiver{queue};
  Counter converted{0};
  Counter failed{0};
  WorkerBoard board;

  std::mutex mutex;
  std::condition_variable worker_ended;
  std::vector<bool> ended;  // by worker number - 1, under `mutex`
};

// Marks the worker's end however its routine leaves (an exception included), so the pool
// never waits for a thread that has gone.
class EndNotice {
 public:
  EndNotice(PoolState& state, std::uint64_t number) : state_(state), number_(number) {}
  EndNotice(const EndNotice&) = delete;
  EndNotice& operator=(const EndNotice&) = delete;
  ~EndNotice() {
    {
      std::lock_guard lock(state_.mutex);
      state_.ended[number_ - 1] = true;
    }
    state_.worker_ended.notify_all();
  }

 private:
  PoolState& state_;
  std::uint64_t number_;
};

}  // namespace

bool workers_left_behind() { return any_left_behind.load(); }

PoolCounts run_pool(const std::vector<Job>& files, const RunConfig& config, const WorkerRoutine& worker,
                    const WatchdogRoutine& watchdog, const ThreadStarter& start_thread) {
  const auto state = std::make_shared<PoolState>(config, worker);

  // The queue is full and the stop's action set before any worker starts: a stop requested
  // before empties the queue of every file, and one a worker requests, or a signal brings, as
  // soon as there is a worker finds its action in place, so no file is handed out after it.
  for (const Job& file : files) state->queue.put(file);
  state->queue.close();
  if (config.stop != nullptr) {
    config.stop->set_action([state] {
      state->queue.cancel();
      for (const auto& slot : state->board) slot->end_server_for_stop();
    });
  }

  std::vector<platform::Thread> workers;
  workers.reserve(config.workers);
  for (std::uint64_t number = 1; number <= config.workers; ++number) {
    workers.push_back(start_or_stop(start_thread, [state, number] {
      EndNotice notice(*state, number);
      state->worker(number, *state->board[number - 1], state->receiver, state->converted, state->failed,
                    state->config);
    }));
  }

  WatchdogStop watchdog_stop;
  platform::Thread watchdog_thread = start_or_stop(start_thread, [&watchdog, state, &watchdog_stop] {
    watchdog(state->board, watchdog_stop);
  });

  // Workers are settled in number order: each one is joined once it has ended, or left to its
  // call once the watchdog has left it behind.
  PoolCounts counts;
  for (std::uint64_t number = 1; number <= config.workers; ++number) {
    WorkerSlot& slot = *state->board[number - 1];
    bool ended = false;
    for (;;) {
      {
        std::unique_lock lock(state->mutex);
        ended = state->worker_ended.wait_for(lock, left_behind_check_interval,
                                             [&] { return static_cast<bool>(state->ended[number - 1]); });
      }
      if (ended || slot.left_behind()) break;
    }
    if (!ended) {
      ++counts.left_behind;
      any_left_behind = true;
      continue;  // its Thread detaches as it goes out of scope
    }
    if (!workers[number - 1].join()) platform::print_err("worker {}: panicked\n", number);
  }
  if (config.stop != nullptr) config.stop->clear_action();
  watchdog_stop.set();
  (void)watchdog_thread.join();  // an abnormal end of the watchdog is not reported

  counts.converted = state->converted.load();
  counts.failed = state->failed.load();
  for (const auto& slot : state->board) {
    // The file of a worker left behind was failed by the watchdog; it is recorded here, once
    // nothing else will write its worker's fields.
    std::optional<Job> file;
    std::uint64_t attempt = 0;
    WorkerSlot::Clock::time_point first_attempt{};
    slot->with_fields([&](WorkerSlot::Fields& fields) {
      if (!fields.failed_in_hand) return;
      file = fields.in_hand;
      attempt = fields.attempt;
      first_attempt = fields.first_attempt;
    });
    if (!file) continue;
    ++counts.failed;
    if (config.recorder == nullptr) continue;
    const double seconds = std::chrono::duration<double>(WorkerSlot::Clock::now() - first_attempt).count();
    config.recorder->finished(FinishedJob{*file, false, left_behind_reason, attempt, seconds, {}});
  }
  return counts;
}

}  // namespace tarvoke
