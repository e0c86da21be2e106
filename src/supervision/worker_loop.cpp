#include "supervision/worker_loop.h"

#include <optional>

#include "conversion/convert_file.h"
#include "platform/console.h"
#include "session/com_apartment.h"
#include "session/publisher_session.h"

namespace tarvoke {

namespace {

// One worker's state between sessions.
struct Worker {
  std::uint64_t number;
  WorkerSlot& slot;
  JobReceiver& jobs;
  Counter& converted;
  Counter& failed;
  std::uint64_t restarts = 0;   // restarts made for the current file
  std::optional<Job> pending;   // the file to retry on the next session
};

enum class SessionEnd { restart, retire };

// Converts jobs with one live session until it must be restarted or the worker is done.
// Every way out ends the session.
SessionEnd serve(Worker& worker, PublisherSession session) {
  for (;;) {
    std::optional<Job> job;
    if (worker.pending) {
      job = std::move(worker.pending);
      worker.pending.reset();
    } else {
      job = worker.jobs.take();
      if (!job) {
        end_session(std::move(session));
        return SessionEnd::retire;
      }
    }

    auto result = convert_file(session, worker.slot, *job);
    if (result) {
      worker.restarts = 0;
      ++worker.converted;
      platform::print_out("OK   {}\n", platform::display_path(*result));
      continue;
    }

    const AttemptFailure& failure = result.error();
    if (failure.session_lost && worker.restarts < restart_limit) {
      ++worker.restarts;
      // The attempt's own text is not shown: the retry may well succeed.
      platform::print_err("worker {}: Publisher session {}; restarting and retrying {} ({}/{})\n", worker.number,
                          failure.timed_out ? "killed after timeout" : "disconnected", platform::display_path(*job),
                          worker.restarts, restart_limit);
      end_session(std::move(session));
      worker.pending = std::move(job);
      return SessionEnd::restart;
    }

    worker.restarts = 0;
    ++worker.failed;
    platform::print_out("FAIL {} ({})\n", platform::display_path(*job), failure.message);
    if (failure.session_lost) {
      platform::print_err("worker {}: restart limit ({}) reached for this file; retiring\n", worker.number, restart_limit);
      end_session(std::move(session));
      return SessionEnd::retire;
    }
  }
}

}  // namespace

void run_worker(std::uint64_t worker_number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted, Counter& failed) {
  auto apartment = ComApartment::enter();
  if (!apartment) {
    platform::print_err("worker {}: CoInitializeEx failed: {}\n", worker_number, apartment.error().message);
    return;
  }

  Worker worker{worker_number, slot, jobs, converted, failed, 0, std::nullopt};
  for (;;) {
    auto session = start_session(slot);
    if (!session) {
      if (worker.pending) {
        ++worker.failed;
        platform::print_out("FAIL {} (could not restart Publisher: {})\n", platform::display_path(*worker.pending),
                            session.error());
      } else {
        platform::print_err("worker {}: {}\n", worker_number, session.error());
      }
      return;  // the apartment is left as the last thing
    }
    if (serve(worker, std::move(session).value()) == SessionEnd::retire) return;
  }
}

}  // namespace tarvoke
