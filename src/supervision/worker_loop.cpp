#include "supervision/worker_loop.h"

#include <chrono>
#include <optional>

#include "platform/console.h"
#include "platform/environment.h"

namespace tarvoke {

namespace {

// One worker's state between sessions.
struct Worker {
  std::uint64_t number;
  FileWatch& watch;
  JobReceiver& jobs;
  Counter& converted;
  Counter& failed;
  bool keep_going;
  JobRecorder* recorder;
  const RunStop* stop;
  std::uint64_t memory_bound_mb;  // 0: none
  std::uint64_t restarts = 0;   // restarts made for the current file
  std::optional<Job> pending;   // the file to retry on the next session
  platform::MonotonicClock::time_point started{};  // the current file's first attempt
};

void record(Worker& worker, const Job& job, bool converted, std::string_view reason, std::uint64_t attempts,
            std::string_view not_drawn = {}) {
  if (worker.recorder == nullptr) return;
  const double seconds =
      std::chrono::duration<double>(platform::MonotonicClock::now() - worker.started).count();
  worker.recorder->finished(FinishedJob{job, converted, reason, attempts, seconds, not_drawn});
}

bool stopping(const Worker& worker) { return worker.stop != nullptr && worker.stop->requested(); }

enum class SessionEnd { restart, retire };

// Whether the server has outgrown the worker's memory bound, said when it has. Only asked
// between two files: after the last one there is nothing a fresh server would do.
bool outgrown(Worker& worker, ServerSession& server) {
  if (worker.memory_bound_mb == 0 || worker.jobs.drained()) return false;
  const auto bytes = server.resident_bytes();
  if (!bytes || *bytes <= (worker.memory_bound_mb << 20)) return false;
  platform::print_err("worker {}: its Publisher holds {} MiB, above the bound of {} MiB; starting a fresh one\n",
                      worker.number, *bytes >> 20, worker.memory_bound_mb);
  return true;
}

// Converts jobs with one live session until it must be restarted or the worker is done. The
// session ends as `server` goes out of scope, on every way out.
SessionEnd serve(Worker& worker, std::unique_ptr<ServerSession> server) {
  // A fresh server is never measured before its first file, so that a bound below what any
  // server holds restarts it between files, not for ever.
  std::uint64_t finished = 0;
  for (;;) {
    std::optional<Job> job;
    if (worker.pending) {
      job = std::move(worker.pending);
      worker.pending.reset();
    } else {
      if (stopping(worker)) return SessionEnd::retire;
      if (finished > 0 && outgrown(worker, *server)) return SessionEnd::restart;
      job = worker.jobs.take();
      if (!job) return SessionEnd::retire;
      worker.started = platform::MonotonicClock::now();
    }
    if (stopping(worker)) {
      // Taken, or waiting for its retry, as the stop came: not begun.
      worker.watch.release();
      return SessionEnd::retire;
    }
    const std::uint64_t attempts = worker.restarts + 1;

    worker.watch.hold(*job, attempts, worker.started);
    auto result = server->convert(*job);
    if (worker.watch.left_behind()) return SessionEnd::retire;
    if (result) {
      worker.watch.release();
      worker.restarts = 0;
      ++worker.converted;
      platform::print_out("OK   {}\n", platform::display_path(result->target));
      record(worker, *job, true, {}, attempts, result->not_drawn);
      ++finished;
      continue;
    }

    if (stopping(worker)) {
      // The stop ended its server, or came while it failed: the file is left as not attempted.
      worker.watch.release();
      return SessionEnd::retire;
    }
    const AttemptFailure& failure = result.error();
    if (failure.session_lost && worker.restarts < restart_limit) {
      ++worker.restarts;
      // The attempt's own text is not shown: the retry may well succeed.
      platform::print_err("worker {}: Publisher session {}; restarting and retrying {} ({}/{})\n", worker.number,
                          failure.timed_out ? "killed after timeout" : "disconnected", platform::display_path(job->source),
                          worker.restarts, restart_limit);
      worker.pending = std::move(job);
      return SessionEnd::restart;
    }

    worker.watch.release();
    worker.restarts = 0;
    ++worker.failed;
    platform::print_out("FAIL {} ({})\n", platform::display_path(job->source), failure.message);
    record(worker, *job, false, failure.message, attempts);
    if (failure.session_lost) {
      if (worker.keep_going) {
        platform::print_err("worker {}: restart limit ({}) reached for this file; starting a fresh Publisher\n",
                            worker.number, restart_limit);
        return SessionEnd::restart;
      }
      platform::print_err("worker {}: restart limit ({}) reached for this file; retiring\n", worker.number, restart_limit);
      return SessionEnd::retire;
    }
    ++finished;
  }
}

}  // namespace

void run_worker_loop(std::uint64_t worker_number, ServerStarter& servers, FileWatch& watch, JobReceiver& jobs,
                     Counter& converted, Counter& failed, bool keep_going, JobRecorder* recorder,
                     const RunStop* stop, std::uint64_t server_memory_mb) {
  Worker worker{worker_number, watch,          jobs, converted, failed, keep_going, recorder, stop, server_memory_mb,
                0,             std::nullopt, {}};
  for (;;) {
    // A file waiting for its retry is not attempted again once the run stops.
    if (stopping(worker)) {
      if (worker.pending) watch.release();
      return;
    }
    auto server = servers.start();
    if (watch.left_behind()) return;
    if (stopping(worker)) {
      if (worker.pending) watch.release();
      return;
    }
    if (!server) {
      if (worker.pending) {
        watch.release();
        ++worker.failed;
        const std::string reason = format("could not restart Publisher: {}", server.error());
        platform::print_out("FAIL {} ({})\n", platform::display_path(worker.pending->source), reason);
        // Every attempt made on it ended in the session lost that this start was to replace.
        record(worker, *worker.pending, false, reason, worker.restarts);
        if (worker.keep_going) {
          // As at the restart limit: the file has its outcome, and the next one gets a fresh
          // server. Should that one not start either, the worker retires below.
          worker.pending.reset();
          worker.restarts = 0;
          platform::print_err("worker {}: could not restart Publisher for this file; starting a fresh Publisher\n",
                              worker_number);
          continue;
        }
      } else {
        platform::print_err("worker {}: {}\n", worker_number, server.error());
      }
      return;
    }
    if (serve(worker, std::move(server).value()) == SessionEnd::retire) return;
  }
}

}  // namespace tarvoke
