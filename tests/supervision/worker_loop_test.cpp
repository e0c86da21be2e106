/*
 * Runs the worker loop in the test's own thread against a scripted server and checks what it did
 * from the outside. A script says how successive starts and attempts end and what memory is
 * reported; the fake server takes entries from its front and logs each call. The loop gets its
 * files from a queue that was filled and closed beforehand. After it returns, the tests compare
 * the log, the captured output, the counters or the recorder's entries, and in two of the tests
 * the files left in the queue. The last test needs no loop and checks cancelling on the queue
 * alone.
 */
#include "supervision/worker_loop.h"

#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/capturing_sink.h"

namespace tarvoke {
namespace {

using testing_support::CapturingSink;

// How one scripted attempt ends; `left_behind`: the watchdog gave the worker up during it;
// `stopped`: the run was asked to stop during it, which ended its server; `converts_as_stop_comes`:
// it converted, and the stop came meanwhile.
enum class Attempt { converts, fails, killed, disconnected, left_behind, stopped, converts_as_stop_comes };

// A start during which the watchdog gives the worker up.
const std::string start_left_behind = "(left behind)";

// A server whose starts and attempts follow a script, and which logs what the loop asked of it:
// "start", "start failed", "convert NAME", "measure", "end". It is the loop's file watch too, and records
// the file held when the worker was left behind.
class ScriptedServers final : public ServerStarter, public FileWatch {
 public:
  // `starts`: per start in order, empty for a server that starts, else the start's error; starts
  // beyond the script succeed. `attempts`: per attempt in order, across every session.
  // `resident_mb`: what the servers hold each time the loop asks, in order; none beyond it.
  ScriptedServers(std::vector<std::string> starts, std::vector<Attempt> attempts,
                  std::vector<std::uint64_t> resident_mb = {})
      : starts_(starts.begin(), starts.end()),
        attempts_(attempts.begin(), attempts.end()),
        resident_mb_(resident_mb.begin(), resident_mb.end()) {}

  // Takes one entry off the start script. An empty entry and a used-up script both leave `error`
  // empty, so both give a running session; a row therefore lists starts only up to the last one
  // that matters. {"", "could not start Publisher: refused"} means the first start works, the
  // second fails and a third would work again.
  Expected<std::unique_ptr<ServerSession>, std::string> start() override {
    std::string error;
    if (!starts_.empty()) {
      error = std::move(starts_.front());
      starts_.pop_front();
    }
    // Has to come before the test for a non-empty error, or the marker would be returned as an
    // ordinary start failure. The start itself still succeeds, so the loop receives a session it
    // must end although the worker is already given up: the log then shows "start", "end" with no
    // "convert" between them.
    if (error == start_left_behind) {
      log.push_back("start");
      leave_behind();
      return std::unique_ptr<ServerSession>(std::make_unique<Session>(*this));
    }
    if (!error.empty()) {
      log.push_back("start failed");
      return unexpected(std::move(error));
    }
    log.push_back("start");
    // The session writes into this object's log and scripts through a reference, so it must be
    // gone before the ScriptedServers is.
    return std::unique_ptr<ServerSession>(std::make_unique<Session>(*this));
  }

  // Keeps just the job; the other two arguments are ignored, because here the script and not the
  // clock decides when the worker is left behind.
  void hold(const Job& file, std::uint64_t, platform::MonotonicClock::time_point) override { in_hand_ = file; }
  void release() override { in_hand_.reset(); }
  // Once set, the flag is not cleared again, so each later question from the loop gets the same
  // answer.
  bool left_behind() const override { return left_behind_; }

  // One log for the starter and all its sessions, so the order of calls across a restart can be
  // compared as a single list.
  std::vector<std::string> log;
  // Set by leave_behind() only if the loop held a file at that moment; it stays empty in runs
  // where the worker is not given up.
  std::optional<std::string> failed_for_worker;  // the file the watchdog failed, if any
  // Reaches the loop only where a test passes its address; the scripted attempts `stopped` and
  // `converts_as_stop_comes` make the request on it.
  RunStop stop;

 private:
  // Plays the watchdog's part from inside a start or an attempt. The name is copied now, since a
  // later release() empties `in_hand_`. With "a.pub" held during a restart, `failed_for_worker`
  // becomes "a.pub", which shows that the loop keeps its hold on the pending file while the new
  // server starts.
  void leave_behind() {
    left_behind_ = true;
    if (in_hand_) failed_for_worker = platform::display_path(in_hand_->source);
  }

  class Session final : public ServerSession {
   public:
    explicit Session(ScriptedServers& owner) : owner_(owner) {}
    // Logging in the destructor shows when the loop lets go of a session. "end" ahead of the next
    // "start" proves that the old session was gone before its successor was asked for.
    ~Session() override { owner_.log.push_back("end"); }

    // Logs the attempt, takes the next scripted ending and acts it out. The script belongs to the
    // owner and not to the session, so it runs on across restarts: {killed, converts} ends the
    // first session's attempt badly and lets the second session's succeed.
    Expected<ConvertedFile, AttemptFailure> convert(const Job& job) override {
      const std::string name = platform::display_path(job.source);
      owner_.log.push_back("convert " + name);
      // With the script used up, attempts convert, which is why some rows leave `attempts` empty.
      Attempt attempt = Attempt::converts;
      if (!owner_.attempts_.empty()) {
        attempt = owner_.attempts_.front();
        owner_.attempts_.pop_front();
      }
      switch (attempt) {
        case Attempt::converts:
          // Swaps a three-letter extension: "a.pub" has 5 characters, the first 2 are "a.", and
          // adding "pdf" gives "a.pdf".
          return ConvertedFile{platform::native_from_utf8(name.substr(0, name.size() - 3) + "pdf"), {}};
        case Attempt::fails:
          // Both flags false: the session is still usable, so the loop is expected to fail the
          // file and go on with the same server. In the cases below, the first flag goes with a
          // lost session and the second with one that was killed.
          return unexpected(AttemptFailure{"open failed: damaged", false, false});
        case Attempt::killed:
          return unexpected(AttemptFailure{"timed out; export failed: call failed", true, true});
        case Attempt::disconnected:
          // Lost but not killed: the loop retries as after a kill, but its notice must say
          // "disconnected" in place of "killed after timeout".
          return unexpected(AttemptFailure{"exported, but Close failed: call failed", true, false});
        case Attempt::left_behind:
          owner_.leave_behind();
          // A success on purpose: if the loop did not drop it, an OK line for late.pdf and a
          // raised counter would give it away.
          return ConvertedFile{platform::native_from_utf8("late.pdf"), {}};
        case Attempt::stopped:
          // The request is made before the result is returned, so the loop can already see it when
          // it judges the attempt. The failure equals that of `killed`, which leaves the stop as
          // the one reason not to retry.
          owner_.stop.request(15);
          return unexpected(AttemptFailure{"timed out; export failed: call failed", true, true});
        case Attempt::converts_as_stop_comes:
          owner_.stop.request(15);
          return ConvertedFile{platform::native_from_utf8(name.substr(0, name.size() - 3) + "pdf"), {}};
      }
      // Each enumerator returns above; this covers a value outside them, as running off the end of
      // a non-void function is undefined behaviour.
      return unexpected(AttemptFailure{});
    }

    // Logs "measure" before looking at the script, so a reading that yields nothing still shows
    // that the loop asked. The script is in MiB and the loop is given bytes: 101 becomes 101 << 20
    // = 105906176.
    std::optional<std::uint64_t> resident_bytes() override {
      owner_.log.push_back("measure");
      if (owner_.resident_mb_.empty()) return std::nullopt;
      const std::uint64_t mb = owner_.resident_mb_.front();
      owner_.resident_mb_.pop_front();
      return mb << 20;
    }

   private:
    ScriptedServers& owner_;
  };

  std::deque<std::string> starts_;
  std::deque<Attempt> attempts_;
  std::deque<std::uint64_t> resident_mb_;
  std::optional<Job> in_hand_;
  bool left_behind_ = false;
};

// One row of the policy table. Rows are filled by position, so a new field belongs at the end with
// a default, or existing rows would shift. The fields from `keep_going` on may be left out.
struct Case {
  const char* name;
  std::vector<std::string> files;
  std::vector<std::string> starts;
  std::vector<Attempt> attempts;
  std::vector<std::string> log;
  std::string out;
  std::string err;
  // What the worker did not take, in queue order; a file it took and failed is not among them.
  std::vector<std::string> left_in_queue;
  bool keep_going = false;
  std::optional<std::string> failed_for_worker = std::nullopt;
  // 0 sets no bound, and then the loop does not measure at all.
  std::uint64_t memory_bound_mb = 0;
  std::vector<std::uint64_t> resident_mb = {};
};

// The tail of the notice that follows "its Publisher holds N ". It names 100 MiB, so a row using
// it must set `memory_bound_mb` to 100. These strings stand above `cases` because objects at
// namespace scope in one source file are initialized in order, and the table copies them.
const std::string fresh_for_memory = "MiB, above the bound of 100 MiB; starting a fresh one\n";

// Ends in a space so that a row can append the restart count, such as "(1/3)\n".
const std::string restart_a = "worker 1: Publisher session killed after timeout; restarting and retrying a.pub ";

// The limit allows three restarts per file, hence four attempts. Four `killed` entries give the
// notices (1/3), (2/3) and (3/3); the fourth loss fails a.pub. The worker then retires and leaves
// b.pub queued, or with `keep_going` starts a fresh server for it. Memory is looked at between two
// files and must exceed the bound: with a bound of 100, a reading of 101 brings a fresh server and
// 100 does not.
const Case cases[] = {
    {"EveryFileConvertsInOneSession",
     {"a.pub", "b.pub"}, {}, {Attempt::converts, Attempt::converts},
     {"start", "convert a.pub", "convert b.pub", "end"},
     "OK   a.pdf\nOK   b.pdf\n", "", {}},
    {"AKilledAttemptRestartsTheServerAndRetriesTheSameFile",
     {"a.pub", "b.pub"}, {}, {Attempt::killed, Attempt::converts, Attempt::converts},
     {"start", "convert a.pub", "end", "start", "convert a.pub", "convert b.pub", "end"},
     "OK   a.pdf\nOK   b.pdf\n", restart_a + "(1/3)\n", {}},
    {"ALostSessionThatWasNotKilledIsADisconnect",
     {"a.pub"}, {}, {Attempt::disconnected, Attempt::converts},
     {"start", "convert a.pub", "end", "start", "convert a.pub", "end"},
     "OK   a.pdf\n", "worker 1: Publisher session disconnected; restarting and retrying a.pub (1/3)\n", {}},
    {"TheThirdRestartIsTheLastThenTheFileFailsAndTheWorkerRetires",
     {"a.pub", "b.pub"}, {}, {Attempt::killed, Attempt::killed, Attempt::killed, Attempt::killed},
     {"start", "convert a.pub", "end", "start", "convert a.pub", "end", "start", "convert a.pub", "end",
      "start", "convert a.pub", "end"},
     "FAIL a.pub (timed out; export failed: call failed)\n",
     restart_a + "(1/3)\n" + restart_a + "(2/3)\n" + restart_a + "(3/3)\n" +
         "worker 1: restart limit (3) reached for this file; retiring\n",
     {"b.pub"}},
    {"RestartsAreCountedPerFile",
     {"a.pub", "b.pub"}, {},
     {Attempt::killed, Attempt::killed, Attempt::converts, Attempt::killed, Attempt::killed, Attempt::killed,
      Attempt::converts},
     {"start", "convert a.pub", "end", "start", "convert a.pub", "end", "start", "convert a.pub", "convert b.pub",
      "end", "start", "convert b.pub", "end", "start", "convert b.pub", "end", "start", "convert b.pub", "end"},
     "OK   a.pdf\nOK   b.pdf\n",
     restart_a + "(1/3)\n" + restart_a + "(2/3)\n" +
         "worker 1: Publisher session killed after timeout; restarting and retrying b.pub (1/3)\n"
         "worker 1: Publisher session killed after timeout; restarting and retrying b.pub (2/3)\n"
         "worker 1: Publisher session killed after timeout; restarting and retrying b.pub (3/3)\n",
     {}},
    {"AFailureThatKeepsTheSessionFailsTheFileAndGoesOnInTheSameSession",
     {"a.pub", "b.pub"}, {}, {Attempt::fails, Attempt::converts},
     {"start", "convert a.pub", "convert b.pub", "end"},
     "FAIL a.pub (open failed: damaged)\nOK   b.pdf\n", "", {}},
    {"AServerThatCannotRestartFailsThePendingFileAndTheWorkerRetires",
     {"a.pub", "b.pub"}, {"", "could not start Publisher: refused"}, {Attempt::killed},
     {"start", "convert a.pub", "end", "start failed"},
     "FAIL a.pub (could not restart Publisher: could not start Publisher: refused)\n", restart_a + "(1/3)\n",
     {"b.pub"}},
    {"AFirstStartThatFailsTakesNoFile",
     {"a.pub"}, {"Publisher is not registered: class not registered"}, {},
     {"start failed"},
     "", "worker 1: Publisher is not registered: class not registered\n", {"a.pub"}},
    {"KeepingGoingTheFileAtTheLimitFailsAndAFreshServerTakesTheNext",
     {"a.pub", "b.pub"}, {}, {Attempt::killed, Attempt::killed, Attempt::killed, Attempt::killed, Attempt::converts},
     {"start", "convert a.pub", "end", "start", "convert a.pub", "end", "start", "convert a.pub", "end",
      "start", "convert a.pub", "end", "start", "convert b.pub", "end"},
     "FAIL a.pub (timed out; export failed: call failed)\nOK   b.pdf\n",
     restart_a + "(1/3)\n" + restart_a + "(2/3)\n" + restart_a + "(3/3)\n" +
         "worker 1: restart limit (3) reached for this file; starting a fresh Publisher\n",
     {}, true},
    {"KeepingGoingAFreshServerThatCannotStartStillRetiresTheWorker",
     {"a.pub", "b.pub"}, {"", "", "", "", "could not start Publisher: refused"},
     {Attempt::killed, Attempt::killed, Attempt::killed, Attempt::killed},
     {"start", "convert a.pub", "end", "start", "convert a.pub", "end", "start", "convert a.pub", "end",
      "start", "convert a.pub", "end", "start failed"},
     "FAIL a.pub (timed out; export failed: call failed)\n",
     restart_a + "(1/3)\n" + restart_a + "(2/3)\n" + restart_a + "(3/3)\n" +
         "worker 1: restart limit (3) reached for this file; starting a fresh Publisher\n"
         "worker 1: could not start Publisher: refused\n",
     {"b.pub"}, true},
    {"KeepingGoingARestartThatFailsFailsItsFileAndAFreshServerTakesTheNext",
     {"a.pub", "b.pub", "c.pub"}, {"", "could not start Publisher: refused"}, {Attempt::killed},
     {"start", "convert a.pub", "end", "start failed", "start", "convert b.pub", "convert c.pub", "end"},
     "FAIL a.pub (could not restart Publisher: could not start Publisher: refused)\nOK   b.pdf\nOK   c.pdf\n",
     restart_a + "(1/3)\nworker 1: could not restart Publisher for this file; starting a fresh Publisher\n",
     {}, true},
    {"KeepingGoingARestartAndTheFreshServerAfterItThatFailRetireTheWorker",
     {"a.pub", "b.pub"}, {"", "could not start Publisher: refused", "could not start Publisher: refused"},
     {Attempt::killed},
     {"start", "convert a.pub", "end", "start failed", "start failed"},
     "FAIL a.pub (could not restart Publisher: could not start Publisher: refused)\n",
     restart_a + "(1/3)\nworker 1: could not restart Publisher for this file; starting a fresh Publisher\n"
                 "worker 1: could not start Publisher: refused\n",
     {"b.pub"}, true},
    {"AServerOverItsMemoryBoundBetweenTwoFilesIsStartedAfreshAndNoFileFails",
     {"a.pub", "b.pub", "c.pub"}, {}, {Attempt::converts, Attempt::fails, Attempt::converts},
     {"start", "convert a.pub", "measure", "end", "start", "convert b.pub", "measure", "convert c.pub", "end"},
     "OK   a.pdf\nFAIL b.pub (open failed: damaged)\nOK   c.pdf\n",
     "worker 1: its Publisher holds 101 " + fresh_for_memory, {}, false, std::nullopt, 100, {101, 100}},
    {"WithoutABoundNoServerIsMeasured",
     {"a.pub", "b.pub"}, {}, {},
     {"start", "convert a.pub", "convert b.pub", "end"}, "OK   a.pdf\nOK   b.pdf\n", "", {}, false, std::nullopt, 0,
     {500}},
    {"AfterTheLastFileNoFreshServerIsStarted",
     {"a.pub"}, {}, {}, {"start", "convert a.pub", "end"}, "OK   a.pdf\n", "", {}, false, std::nullopt, 100, {500}},
    {"AServerWhoseMemoryCannotBeReadIsKept",
     {"a.pub", "b.pub"}, {}, {}, {"start", "convert a.pub", "measure", "convert b.pub", "end"},
     "OK   a.pdf\nOK   b.pdf\n", "", {}, false, std::nullopt, 100, {}},
    // Each server converts one file before it is measured, so even a bound below what any
    // server holds never keeps the worker from its files.
    {"ABoundBelowAFreshServerRestartsItBetweenFilesNotForEver",
     {"a.pub", "b.pub"}, {}, {},
     {"start", "convert a.pub", "measure", "end", "start", "convert b.pub", "end"}, "OK   a.pdf\nOK   b.pdf\n",
     "worker 1: its Publisher holds 500 " + fresh_for_memory, {}, false, std::nullopt, 100, {500}},
    {"AFreshServerForMemoryThatCannotStartRetiresTheWorkerAndFailsNothing",
     {"a.pub", "b.pub"}, {"", "could not start Publisher: refused"}, {},
     {"start", "convert a.pub", "measure", "end", "start failed"}, "OK   a.pdf\n",
     "worker 1: its Publisher holds 101 " + fresh_for_memory + "worker 1: could not start Publisher: refused\n",
     {"b.pub"}, false, std::nullopt, 100, {101}},
    {"AWorkerLeftBehindDropsItsLateResultAndEnds",
     {"a.pub", "b.pub"}, {}, {Attempt::converts, Attempt::left_behind},
     {"start", "convert a.pub", "convert b.pub", "end"},
     "OK   a.pdf\n", "", {}, false, "b.pub"},
    {"AWorkerLeftBehindInARestartEndsWithItsPendingFileFailedForIt",
     {"a.pub", "b.pub"}, {"", start_left_behind}, {Attempt::killed},
     {"start", "convert a.pub", "end", "start", "end"},
     "", restart_a + "(1/3)\n", {"b.pub"}, false, "a.pub"},
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WorkerLoop : public testing::TestWithParam<Case> {};

TEST_P(WorkerLoop, FollowsTheRestartAndRetirePolicy) {
  const Case& c = GetParam();
  CapturingSink sink;
  JobQueue queue;
  for (const auto& file : c.files) queue.put(Job{platform::native_from_utf8(file), {}});
  // Closing first lets the loop end once the queue is empty; on an open queue its receive would
  // wait, and no other thread is there to add a job or close it.
  queue.close();
  JobReceiver jobs(queue);
  Counter converted{0};
  Counter failed{0};
  ScriptedServers servers(c.starts, c.attempts, c.resident_mb);

  // The same object is both starter and file watch, so a scripted ending can fail the very file
  // the loop has in hand. The two null pointers mean no recorder and no stop request.
  run_worker_loop(1, servers, servers, jobs, converted, failed, c.keep_going, nullptr, nullptr, c.memory_bound_mb);

  EXPECT_EQ(servers.log, c.log);
  EXPECT_EQ(sink.out(), c.out);
  EXPECT_EQ(sink.err(), c.err);
  // Read after the loop has returned; the queue is closed, so the receive gives nothing once the
  // remaining files are out.
  std::vector<std::string> left;
  while (auto job = queue.receive()) left.push_back(platform::display_path(job->source));
  EXPECT_EQ(left, c.left_in_queue);
  // Every file the loop finished is counted once, as its line says.
  const auto lines = CapturingSink::lines(sink.out());
  EXPECT_EQ(converted.load() + failed.load(), lines.size());
  EXPECT_EQ(servers.failed_for_worker, c.failed_for_worker);
  // A file failed by the watchdog has no line and is in neither counter, so it is added
  // separately. For the late result: 1 converted + 0 failed + 1 by the watchdog + 0 left = 2
  // files.
  const std::size_t failed_for_worker = c.failed_for_worker ? 1 : 0;
  EXPECT_EQ(converted.load() + failed.load() + failed_for_worker + left.size(), c.files.size()) << "a file was lost";
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WorkerLoop, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// What the run's recorder hears: each finished file once, after its line, with the attempts
// begun on it across restarts.
class ListRecorder final : public JobRecorder {
 public:
  // Flattens a record into one string, with the reason in brackets only if there is one: "b.pub
  // failed 1 (open failed: damaged)" or "c.pub converted 1".
  void finished(const FinishedJob& job) override {
    records.push_back(platform::display_path(job.job.source) + (job.converted ? " converted " : " failed ") +
                      std::to_string(job.attempts) + (job.reason.empty() ? "" : " (" + std::string(job.reason) + ")"));
    // The duration differs from run to run, so only its sign is checked.
    EXPECT_GE(job.seconds, 0.0);
  }
  std::vector<std::string> records;
};

// In the first case a.pub uses up `killed`, `disconnected` and `converts` over three sessions,
// hence 3 attempts; the count starts afresh for b.pub. In the second, the restart that fails is
// not an attempt, so a.pub stays at 1, and the retiring worker leaves the other two files without
// a record.
TEST(WorkerLoopRecords, EachFinishedFileIsRecordedOnceWithItsAttempts) {
  const struct {
    const char* name;
    std::vector<std::string> starts;
    std::vector<Attempt> attempts;
    std::vector<std::string> records;
  } cases[] = {
      {"retried, then failed, then converted", {},
       {Attempt::killed, Attempt::disconnected, Attempt::converts, Attempt::fails, Attempt::converts},
       {"a.pub converted 3", "b.pub failed 1 (open failed: damaged)", "c.pub converted 1"}},
      {"no server to retry on", {"", "could not start Publisher: refused"}, {Attempt::killed},
       {"a.pub failed 1 (could not restart Publisher: could not start Publisher: refused)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturingSink sink;
    JobQueue queue;
    for (const char* file : {"a.pub", "b.pub", "c.pub"}) queue.put(Job{platform::native_from_utf8(file), {}});
    queue.close();
    JobReceiver jobs(queue);
    Counter converted{0};
    Counter failed{0};
    ScriptedServers servers(c.starts, c.attempts);
    ListRecorder recorder;
    run_worker_loop(1, servers, servers, jobs, converted, failed, false, &recorder);
    EXPECT_EQ(recorder.records, c.records);
    EXPECT_EQ(recorder.records.size(), converted.load() + failed.load());
  }
}

// Runs with `keep_going` on, so that reaching a limit cannot be what ends the loop early; the
// files still queued must be due to the stop.
TEST(WorkerLoopStop, AStoppedRunStartsNoFileRetriesNoneAndCountsOnlyWhatConverted) {
  const struct {
    const char* name;
    std::vector<Attempt> attempts;
    std::vector<std::string> log;
    std::string out;
    std::vector<std::string> left_in_queue;
    std::uint64_t converted;
  } cases[] = {
      {"its server ended under an attempt: neither retried nor counted", {Attempt::converts, Attempt::stopped},
       {"start", "convert a.pub", "convert b.pub", "end"}, "OK   a.pdf\n", {"c.pub"}, 1},
      {"during an attempt that converted: that file counts", {Attempt::converts_as_stop_comes},
       {"start", "convert a.pub", "end"}, "OK   a.pdf\n", {"b.pub", "c.pub"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturingSink sink;
    JobQueue queue;
    for (const char* file : {"a.pub", "b.pub", "c.pub"}) queue.put(Job{platform::native_from_utf8(file), {}});
    queue.close();
    JobReceiver jobs(queue);
    Counter converted{0};
    Counter failed{0};
    ScriptedServers servers({}, c.attempts);
    ListRecorder recorder;
    run_worker_loop(1, servers, servers, jobs, converted, failed, true, &recorder, &servers.stop);
    EXPECT_EQ(servers.log, c.log);
    EXPECT_EQ(sink.out(), c.out);
    // The stopped attempt reports a killed session, yet no restart notice may appear.
    EXPECT_EQ(sink.err(), "");
    EXPECT_EQ(converted.load(), c.converted);
    EXPECT_EQ(failed.load(), 0u);
    EXPECT_EQ(recorder.records.size(), c.converted) << "only what converted is recorded; the rest is not attempted";
    std::vector<std::string> left;
    while (auto job = queue.receive()) left.push_back(platform::display_path(job->source));
    EXPECT_EQ(left, c.left_in_queue);
  }
}

// Unlike a closed queue, which still hands out the jobs it holds, a cancelled one gives nothing
// although two jobs were put in.
TEST(JobQueueCancel, ACancelledQueueHandsOutNothingMoreAndWakesItsWaiters) {
  JobQueue queue;
  queue.put(Job{platform::native_from_utf8("a.pub"), {}});
  queue.put(Job{platform::native_from_utf8("b.pub"), {}});
  queue.cancel();
  EXPECT_FALSE(queue.receive());
  JobQueue open;  // no job and not closed: a receive waits until the cancel
  // The cancel may come before or after this thread starts to wait; the receive must return empty
  // either way, so the test needs no timing. If the cancel did not wake it, the join would hang.
  std::thread waiter([&] { EXPECT_FALSE(open.receive()); });
  open.cancel();
  waiter.join();
}

}  // namespace
}  // namespace tarvoke
