#include "supervision/pool.h"

#include <chrono>
#include <cstdlib>

#include "platform/console.h"

namespace tarvoke {

namespace {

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

}  // namespace

PoolCounts run_pool(const std::vector<Job>& files, const RunConfig& config, const WorkerRoutine& worker,
                    const WatchdogRoutine& watchdog, const ThreadStarter& start_thread) {
  JobQueue queue;
  JobReceiver receiver(queue);
  Counter converted{0};
  Counter failed{0};
  WorkerBoard board = make_worker_board(config.workers, std::chrono::seconds(config.timeout_secs));

  std::vector<platform::Thread> workers;
  workers.reserve(config.workers);
  for (std::uint64_t number = 1; number <= config.workers; ++number) {
    WorkerSlot& slot = *board[number - 1];
    workers.push_back(start_or_stop(start_thread, [&worker, number, &slot, &receiver, &converted, &failed, &config] {
      worker(number, slot, receiver, converted, failed, config);
    }));
  }

  WatchdogStop watchdog_stop;
  platform::Thread watchdog_thread = start_or_stop(start_thread, [&watchdog, &board, &watchdog_stop] {
    watchdog(board, watchdog_stop);
  });

  for (const Job& file : files) queue.put(file);
  queue.close();

  for (std::uint64_t number = 1; number <= config.workers; ++number) {
    if (!workers[number - 1].join()) platform::print_err("worker {}: panicked\n", number);
  }
  watchdog_stop.set();
  (void)watchdog_thread.join();  // an abnormal end of the watchdog is not reported

  return PoolCounts{converted.load(), failed.load()};
}

}  // namespace tarvoke
