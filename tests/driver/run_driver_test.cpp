#include "driver/run_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "support/capturing_sink.h"
#include "platform/console.h"
#include "platform/environment.h"

namespace tarvoke {
namespace {

using testing_support::CapturingSink;

// The match holds iterators into the string it searched, so the text is copied into the caller's
// storage, which must outlive the match and stay unchanged. Without a summary the expectation
// fails and the match returned is empty.
std::smatch summary_of(const std::string& out, std::string& storage) {
  storage = out;
  // Groups 1 to 6 are converted, total, failed, not attempted, rejected and workers. The two
  // leading line breaks demand a blank line before the summary.
  static const std::regex summary(
      "\n\n(\\d+)/(\\d+) converted, (\\d+) failed, (\\d+) not attempted, (\\d+) rejected, (\\d+) worker\\(s\\), "
      "\\d+\\.\\d\\ds\n");
  std::smatch match;
  EXPECT_TRUE(std::regex_search(storage, match, summary)) << storage;
  return match;
}

TEST_F(Driver, NoOperandsGiveTheNoticeThePauseAndCode2) {
  CapturingSink sink;
  bool worker_ran = false;
  const int code = run({}, [&](std::uint64_t, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) { worker_ran = true; });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(sink.out(), prompt);
  EXPECT_EQ(sink.err(), notice);
  EXPECT_FALSE(worker_ran);
}

TEST_F(Driver, RejectedOperandsAreSkippedInOrderBeforeTheNotice) {
  CapturingSink sink;
  touch("notes.txt");
  fs::create_directories(root_ / "empty");
  const int code = run({"missing.pub", "notes.txt", "empty", "-h"});
  EXPECT_EQ(code, 2);
  const auto lines = CapturingSink::lines(sink.out());
  // Four operands give three SKIP lines and the prompt: the empty folder is passed over silently.
  // "-h" is treated as a path like the others, not as an option.
  ASSERT_EQ(lines.size(), 4u) << sink.out();
  EXPECT_EQ(lines[0].rfind("SKIP missing.pub (cannot access: ", 0), 0u) << lines[0];
  // The system's wording is left open; only error number 2, no such file, is pinned.
  EXPECT_NE(lines[0].find("(os error 2))"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "SKIP notes.txt (not a .pub file)");
  EXPECT_EQ(lines[2].rfind("SKIP -h (cannot access: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3] + "\n", prompt);
  EXPECT_EQ(sink.err(), notice);
}

TEST_F(Driver, ACompleteSuccessEndsWithoutThePause) {
  CapturingSink sink;
  touch("a.pub");
  touch("sub/b.PUB");
  const int code = run({"a.pub", "sub"});
  EXPECT_EQ(code, 0);
  std::string storage;
  const auto summary = summary_of(sink.out(), storage);
  EXPECT_EQ(summary[1], "2");
  EXPECT_EQ(summary[2], "2");
  EXPECT_EQ(summary[5], "0");
  EXPECT_EQ(sink.out().find(prompt), std::string::npos);
  EXPECT_NE(sink.out().find("OK   " + abs("a.pub") + "\n"), std::string::npos);
}

TEST_F(Driver, SummaryCountsAndExitCodes) {
  struct Case {
    const char* name;
    WorkerRoutine worker;
    const char* workers_variable;
    int code;
    const char* converted;
    const char* failed;
    const char* not_attempted;
    std::string workers;
  };
  // Unset, the run takes a worker a processor, at most four, and no more than its three files:
  // what that is depends on the machine the test runs on.
  const std::uint64_t processors = std::max<std::uint64_t>(platform::processor_count(), 1);
  // With 8 processors this gives 3, the number of files; with 2 it gives 2. A count of 0 has been
  // raised to 1 above.
  const std::string by_default = std::to_string(std::min<std::uint64_t>({processors, 4, 3}));
  // idle_worker returns without taking a job, so in the last case three workers are counted while
  // all three files stay not attempted.
  const Case cases[] = {
      {"one rejected", converting_worker, nullptr, 1, "3", "0", "0", by_default},
      {"all failed", failing_worker, "1", 1, "0", "3", "0", "1"},
      {"no worker starts", idle_worker, "3", 1, "0", "0", "3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturingSink sink;
    touch("x/1.pub");
    touch("x/2.pub");
    touch("x/3.pub");
    if (c.workers_variable) {
      setenv("TARVOKE_WORKERS", c.workers_variable, 1);
    } else {
      // The fixture clears the settings only around the whole test, not between the cases of this
      // loop.
      unsetenv("TARVOKE_WORKERS");
    }
    // "gone" does not exist, so every case has one rejected operand. That alone makes the code 1
    // in the first case, where all three files convert.
    EXPECT_EQ(run({"x", "gone"}, c.worker), c.code);
    std::string storage;
    const auto summary = summary_of(sink.out(), storage);
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary[1], c.converted);
    EXPECT_EQ(summary[2], "3");
    EXPECT_EQ(summary[3], c.failed);
    EXPECT_EQ(summary[4], c.not_attempted);
    EXPECT_EQ(summary[5], "1");
    EXPECT_EQ(summary[6], c.workers);
    // The SKIP line comes first; the prompt comes last, after the summary.
    EXPECT_EQ(sink.out().rfind("SKIP gone (cannot access: ", 0), 0u);
    EXPECT_TRUE(sink.out().ends_with("s\n" + prompt)) << sink.out();
  }
}

TEST_F(Driver, TheSameFileReachedThreeWaysIsConvertedOnce) {
  CapturingSink sink;
  touch("docs/report.pub");
  fs::create_symlink(root_ / "docs" / "report.pub", root_ / "link.pub");
  // Relative, dotted, absolute and linked paths all resolve to one file. The repeats are dropped
  // without counting as rejected, and the OK line names the real file, not the link.
  const int code = run({"docs", "docs/report.pub", "./docs/../docs/report.pub", "link.pub", abs("docs/report.pub")});
  EXPECT_EQ(code, 0);
  const auto lines = CapturingSink::lines(sink.out());
  EXPECT_EQ(lines.front(), "OK   " + abs("docs/report.pub"));
  std::string storage;
  const auto summary = summary_of(sink.out(), storage);
  EXPECT_EQ(summary[2], "1");
  EXPECT_EQ(summary[5], "0");
}

TEST_F(Driver, SourcesWithOneTargetConvertTheFirstAndFailTheRestBeforeAnyWorkerStarts) {
  CapturingSink sink;
  // The three spellings of x all lead to x/x.pdf, so one is kept and two fail; y.pub has a target
  // of its own. That makes 2 converted and 2 failed out of 4.
  touch("x/x.pub");
  touch("x/x.PUB");
  touch("x/x.Pub");
  touch("x/y.pub");
  const int code = run({"x"});
  EXPECT_EQ(code, 1);
  std::vector<std::string> converted;
  std::vector<std::string> clashes;
  for (const auto& line : CapturingSink::lines(sink.out())) {
    if (line.rfind("OK   ", 0) == 0) converted.push_back(line.substr(5));
    if (line.rfind("FAIL ", 0) == 0) clashes.push_back(line);
  }
  ASSERT_EQ(converted.size(), 2u) << sink.out();
  // Workers may finish in either order, so the kept source is whichever converted file is not
  // y.pub.
  const std::string& kept = converted[0] == abs("x/y.pub") ? converted[1] : converted[0];
  ASSERT_EQ(clashes.size(), 2u) << sink.out();
  for (const auto& line : clashes) {
    EXPECT_TRUE(line.ends_with(" (" + abs("x/x.pdf") + " is also the target of " + kept + ")")) << line;
    // A source that fails is followed by " (", while the kept one named at the end of the line is
    // followed by ")". Finding the first form would mean that the kept source failed as well.
    EXPECT_EQ(line.find(kept + " ("), std::string::npos) << "the kept source failed: " << line;
  }
  // The failures come before any line of the pool.
  EXPECT_EQ(sink.out().rfind("FAIL ", 0), 0u) << sink.out();
  std::string storage;
  const auto summary = summary_of(sink.out(), storage);
  EXPECT_EQ(summary[1], "2");
  EXPECT_EQ(summary[2], "4");
  EXPECT_EQ(summary[3], "2");
  EXPECT_EQ(summary[4], "0");
}

}  // namespace
}  // namespace tarvoke
