// A run asked to stop (a scheduler's cancel or time limit, Ctrl-C, a closed terminal) ends
// cleanly: no new file, its servers ended, no temporary left, the old PDFs kept, the report's
// rows and the summary written, 128 + the signal for its code, and no pause held.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "support/csv_reader.h"

namespace tarvoke::e2e {
namespace {

using Signals = EndToEnd;

const std::string old_pdf = "%PDF-1.4\n% the old PDF\n%%EOF\n";

// Whether process `parent` has a pubserver child: its run is converting.
bool has_server(pid_t parent) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string stat = read_file(entry.path() / "stat");
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos || stat.find("(pubserver)") == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 2));  // "S PPID ..."
    std::string state;
    pid_t server_parent = 0;
    fields >> state >> server_parent;
    if (server_parent == parent) return true;
  }
  return false;
}

// Waits for `what`, up to a minute: a guard against a hang, not a measure.
template <class Condition>
bool wait_until(Condition what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!what()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The run's exit code, or -1 when it ended by a signal or had to be killed.
int exit_code_of(pid_t run) {
  int status = 0;
  if (!wait_until([&] { return waitpid(run, &status, WNOHANG) == run; })) {
    kill(run, SIGKILL);
    waitpid(run, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Signals, EachStopSignalEndsAConvertingRunCleanlyWith128PlusItsNumber) {
  const std::string a = add_document("a.pub");
  add_document("b.pub");
  SKIP_WITHOUT_CORPUS();
  write_file(pdf_for(a), old_pdf);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // The export waits for a minute: the signal finds the run in the middle of a conversion.
    RunOptions options = with_faults("ExportAsFixedFormat:delay=60000");
    const std::string report = (state_ / "report.csv").string();
    options.environment["TARVOKE_REPORT"] = report;
    const std::string out = (state_ / "run.out").string();
    const std::string err = (state_ / "run.err").string();
    const pid_t run = start_tarvoke({folder_.string()}, options, out, err);
    ASSERT_TRUE(wait_until([&] { return has_server(run); })) << read_file(err);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the open or the export
    kill(run, signal);

    EXPECT_EQ(exit_code_of(run), 128 + signal) << read_file(out) << read_file(err);
    const std::string printed = read_file(out);
    EXPECT_EQ(lines_with(printed, " converted, ").size(), 1u) << printed;
    EXPECT_NE(printed.find("\n0/2 converted, 0 failed, 2 not attempted, 0 rejected, 1 worker(s), "), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("Press Enter"), std::string::npos);
    EXPECT_EQ(lines_with(read_file(err), "received: no new file is started; stopping").size(), 1u) << read_file(err);
    const auto rows = testing_support::read_csv(read_file(report));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][2], "not attempted");
    EXPECT_EQ(rows[2][2], "not attempted");
    EXPECT_EQ(read_file(pdf_for(a)), old_pdf);
    EXPECT_TRUE(pubservers_left_after(std::chrono::seconds(3)).empty());
    EXPECT_TRUE(temporaries().empty()) << temporaries().front();
  }
}

TEST_F(Signals, ASignalDuringTheEndPauseEndsItAtOnce) {
  add_lookalike("damaged.pub");  // fails at its open: the run ends with the pause
  const std::string input = (state_ / "input").string();
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  // Held open for writing and never written: the pause would wait for ever.
  const int keyboard = open(input.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(keyboard, 0);
  RunOptions options;
  options.input = input;
  const std::string out = (state_ / "run.out").string();
  const pid_t run = start_tarvoke({folder_.string()}, options, out, (state_ / "run.err").string());
  EXPECT_TRUE(wait_until([&] { return read_file(out).ends_with("Press Enter to exit..."); })) << read_file(out);
  kill(run, SIGTERM);
  EXPECT_EQ(exit_code_of(run), 128 + SIGTERM);
  EXPECT_TRUE(read_file(out).ends_with("Press Enter to exit...\n")) << read_file(out);
  close(keyboard);
}

TEST_F(Signals, ASignalThatComesWithTheEndOfInputStillEndsThePauseWith128PlusItsNumber) {
  // A closed terminal sends SIGHUP and ends the input together; which of the two the run sees
  // first is a matter of scheduling, so the rounds give both orders their chance.
  add_lookalike("damaged.pub");
  const std::string input = (state_ / "input").string();
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  const int signals[] = {SIGHUP, SIGTERM, SIGINT};
  for (int round = 0; round < 24; ++round) {
    const int signal = signals[round % 3];
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << strsignal(signal));
    const int keyboard = open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(keyboard, 0);
    RunOptions options;
    options.input = input;
    const std::string out = (state_ / "run.out").string();
    const std::string err = (state_ / "run.err").string();
    const pid_t run = start_tarvoke({folder_.string()}, options, out, err);
    ASSERT_TRUE(wait_until([&] { return read_file(out).ends_with("Press Enter to exit..."); })) << read_file(out);
    kill(run, signal);
    close(keyboard);  // the last writer gone: the pause reads the end of its input
    const int code = exit_code_of(run);
    const std::string said = read_file(err);
    EXPECT_EQ(code, 128 + signal) << said;
    // The line saying the signal was received, when there is one, and the code agree.
    if (code != 128 + signal) {
      EXPECT_TRUE(lines_with(said, " received: ").empty()) << said;
    }
    EXPECT_TRUE(read_file(out).ends_with("Press Enter to exit...\n")) << read_file(out);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tarvoke::e2e
