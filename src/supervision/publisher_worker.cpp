// The worker loop's server is a Publisher session over automation, on a thread of its own
// COM apartment.
#include "platform/console.h"
#include "session/com_apartment.h"
#include "session/publisher_session.h"
#include "supervision/worker_loop.h"

namespace tarvoke {

namespace {

// Neither copyable nor movable, so the session has one owner and is ended once, in the destructor;
// the loop drops this object before it starts the next server.
class PublisherServer final : public ServerSession {
 public:
  explicit PublisherServer(PublisherSession session) : session_(std::move(session)) {}
  PublisherServer(const PublisherServer&) = delete;
  PublisherServer& operator=(const PublisherServer&) = delete;
  ~PublisherServer() override { end_session(std::move(session_)); }

  Expected<ConvertedFile, AttemptFailure> convert(const Job& job) override {
    return convert_file(session_, session_.watch(), job.source, job.target);
  }

  std::optional<std::uint64_t> resident_bytes() override { return session_.watch().server_resident_bytes(); }

 private:
  PublisherSession session_;
};

class PublisherStarter final : public ServerStarter {
 public:
  explicit PublisherStarter(StepWatch& watch) : watch_(watch) {}

  Expected<std::unique_ptr<ServerSession>, std::string> start() override {
    auto session = start_session(watch_);
    // The text goes on unchanged: the loop prints it on the worker's line, or within the FAIL
    // reason when a file was waiting for its retry.
    if (!session) return unexpected(std::move(session).error());
    return std::unique_ptr<ServerSession>(std::make_unique<PublisherServer>(std::move(session).value()));
  }

 private:
  StepWatch& watch_;
};

}  // namespace

void run_worker(std::uint64_t worker_number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted, Counter& failed,
                const RunConfig& config) {
  auto apartment = ComApartment::enter();
  // No job has been taken yet, so this worker ends without a file in hand and the queue stays as
  // it was for the others.
  if (!apartment) {
    platform::print_err("worker {}: CoInitializeEx failed: {}\n", worker_number, apartment.error().message);
    return;
  }
  // The one slot plays two parts, step watch for the sessions and file watch for the loop, so the
  // watchdog finds a step's deadline and the file held under the same lock.
  PublisherStarter starter(slot);
  run_worker_loop(worker_number, starter, slot, jobs, converted, failed, config.keep_going, config.recorder,
                  config.stop, config.server_memory_mb);
  // The apartment is left as the last thing, after every session has ended.
}

}  // namespace tarvoke
