// Whole runs with the archive settings, with stand-in workers that write their targets: what is
// current is skipped and counted, targets land in the mirror tree, the report has one row per
// source, and shards split the files.

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "driver_fixture.h"
#include "platform/console.h"
#include "support/capturing_sink.h"
#include "support/csv_reader.h"

namespace tarvoke {
namespace {

using testing_support::CapturingSink;

// The worker writes these bytes, and tests also lay them down as a PDF that was there before the
// run, so comparing with them shows that such a file was left alone.
const std::string whole_pdf = "%PDF-1.4\n%%EOF\n";

// Converts by writing the target (its folder made), fails a source whose name starts with
// "bad", and tells the run's recorder as the real worker does: a PDF of a name holding "quoted"
// lacks a picture, as the server would say.
void writing_worker(std::uint64_t, WorkerSlot&, JobReceiver& jobs, Counter& converted, Counter& failed,
                    const RunConfig& config) {
  // Each job taken adds to exactly one of the two counters, and the loop ends when take() hands
  // out nothing more.
  while (auto job = jobs.take()) {
    // rfind with position 0 tests for a prefix only. The folder is dropped first, so "x/bad.pub"
    // fails, while a folder named "bad" would not make its files fail.
    const bool bad = fs::path(job->source).filename().string().rfind("bad", 0) == 0;
    if (bad) {
      ++failed;
      platform::print_out("FAIL {} (damaged)\n", job->source);
    } else {
      // A target in the mirror tree can lie in a folder nobody has made, and the stream below does
      // not make folders. A folder that already exists is no error.
      fs::create_directories(fs::path(job->target).parent_path());
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the count and the OK line speak of it.
      std::ofstream(job->target) << whole_pdf;
      ++converted;
      platform::print_out("OK   {}\n", job->target);
    }
    // A run can come without a recorder, so the pointer is tested first. Failed jobs are reported
    // too, with their reason.
    if (config.recorder != nullptr) {
      const bool lossy = !bad && job->source.find("quoted") != std::string::npos;
      // The one attempt and the 0.25 seconds are fixed values, which lets the report test expect
      // "1" and "0.25" exactly.
      config.recorder->finished(FinishedJob{*job, !bad, bad ? "damaged" : "", 1, 0.25, lossy ? "1 picture" : ""});
    }
  }
}

// Takes one file, converts it, and stops: the rest are not attempted.
void one_and_done_worker(std::uint64_t number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted,
                         Counter& failed, const RunConfig& config) {
  // The job moves through a private queue so that writing_worker can be reused unchanged. If there
  // was no job to take, the queue stays empty and nothing is converted.
  JobQueue one;
  if (auto job = jobs.take()) one.put(std::move(*job));
  // Closing the queue before it is read is what lets the loop in writing_worker end after the one
  // job.
  one.close();
  JobReceiver receiver(one);
  writing_worker(number, slot, receiver, converted, failed, config);
}

// Searches backwards for the summary by its wording, so a prompt printed after it does no harm.
// Without a summary the result is an empty string.
std::string last_line(const std::string& out) {
  const auto lines = CapturingSink::lines(out);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->find(" converted, ") != std::string::npos) return *line;
  }
  return {};
}

// The summary without its time, which varies.
std::string summary(const std::string& out) {
  const std::string line = last_line(out);
  // Cuts at the last ", ", so "..., 1 worker(s), 0.02s" becomes "..., 1 worker(s)". For an empty
  // line rfind gives npos, and substr then returns the empty string instead of throwing.
  return line.substr(0, line.rfind(", "));
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as an
  // empty string, so a missing file shows up in the caller's comparison.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using ArchiveRun = Driver;

// Four runs over the same three sources build on each other: all converted, two converted again,
// none, then all once more. The PDFs left by one run are the input of the next.
TEST_F(ArchiveRun, ARerunConvertsOnlyWhatIsMissingOrChangedAndCountsTheRestAsCurrent) {
  touch("x/a.pub");
  touch("x/b.pub");
  touch("x/c.pub");
  setenv("TARVOKE_SKIP_CURRENT", "1", 1);
  // One worker fixes both the worker count in the summary and the order of the OK lines, which are
  // compared as a whole below.
  setenv("TARVOKE_WORKERS", "1", 1);
  {
    CapturingSink sink;
    EXPECT_EQ(run({"x"}, writing_worker), 0) << sink.out();
    EXPECT_EQ(summary(sink.out()), "3/3 converted, 0 failed, 0 not attempted, 0 rejected, 0 current, 1 worker(s)");
  }
  // As after an interruption: one PDF never written, one source changed since.
  fs::remove(root_ / "x" / "b.pdf");
  // Only the time of c.pdf is changed, to five seconds before its source, so the decision to
  // convert it again must come from the times. a.pdf is untouched and remains the one current
  // file.
  fs::last_write_time(root_ / "x" / "c.pdf", fs::last_write_time(root_ / "x" / "c.pub") - std::chrono::seconds(5));
  {
    CapturingSink sink;
    EXPECT_EQ(run({"x"}, writing_worker), 0) << sink.out();
    // Comparing every line also shows that a.pub, being current, gets no line of its own and that
    // no prompt follows the summary.
    EXPECT_EQ(CapturingSink::lines(sink.out()),
              (std::vector<std::string>{"OK   " + abs("x/b.pdf"), "OK   " + abs("x/c.pdf"), "",
                                        last_line(sink.out())}));
    EXPECT_EQ(summary(sink.out()), "2/3 converted, 0 failed, 0 not attempted, 0 rejected, 1 current, 1 worker(s)");
  }
  {
    CapturingSink sink;
    bool worker_ran = false;
    // With all three files current there is nothing to hand out, so the routine must not be called
    // at all, and the summary gives 0 workers.
    const int code = run({"x"}, [&](std::uint64_t, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) {
      worker_ran = true;
    });
    EXPECT_EQ(code, 0) << sink.out();
    EXPECT_FALSE(worker_ran);
    EXPECT_EQ(sink.out().find(prompt), std::string::npos);
    EXPECT_EQ(summary(sink.out()), "0/3 converted, 0 failed, 0 not attempted, 0 rejected, 3 current, 0 worker(s)");
  }
  // Without the setting everything is converted again and the summary is as it always was.
  unsetenv("TARVOKE_SKIP_CURRENT");
  CapturingSink sink;
  EXPECT_EQ(run({"x"}, writing_worker), 0);
  // The "current" count drops out of the summary altogether instead of showing as 0.
  EXPECT_EQ(summary(sink.out()), "3/3 converted, 0 failed, 0 not attempted, 0 rejected, 1 worker(s)");
}

TEST_F(ArchiveRun, TargetsGoToTheMirrorTreeAndNothingBesideTheSources) {
  touch("share/archive/a.pub");
  touch("share/archive/2019/spring/Menu.PUB");
  touch("loose/c.pub");
  setenv("TARVOKE_OUTPUT_DIR", "out", 1);
  CapturingSink sink;
  EXPECT_EQ(run({"share/archive/", "loose/c.pub"}, writing_worker), 0) << sink.out() << sink.err();
  for (const char* target : {"out/archive/a.pdf", "out/archive/2019/spring/Menu.pdf", "out/c.pdf"}) {
    EXPECT_TRUE(fs::is_regular_file(root_ / target)) << target << "\n" << sink.out();
    EXPECT_NE(sink.out().find("OK   " + abs(target) + "\n"), std::string::npos) << target;
  }
  // The walk covers every depth below share, so a PDF written next to the nested Menu.PUB would be
  // found too.
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "share")) {
    EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
  }
  EXPECT_FALSE(fs::exists(root_ / "loose" / "c.pdf"));
}

// Files named as operands lose their folder in the mirror tree, so one/x.pub and two/x.pub both
// lead to out/x.pdf. Operand order decides which of them is kept.
TEST_F(ArchiveRun, TwoSourcesWithOneMirrorTargetFailTheLaterNamingTheEarlier) {
  touch("one/x.pub");
  touch("two/x.pub");
  setenv("TARVOKE_OUTPUT_DIR", abs("out").c_str(), 1);
  setenv("TARVOKE_WORKERS", "1", 1);
  CapturingSink sink;
  EXPECT_EQ(run({"one/x.pub", "two/x.pub"}, writing_worker), 1);
  // The clash is the first line of the output, ahead of the worker's OK line, because it is
  // settled before the pool works.
  EXPECT_EQ(CapturingSink::lines(sink.out()).front(),
            "FAIL " + abs("two/x.pub") + " (" + abs("out/x.pdf") + " is also the target of " + abs("one/x.pub") + ")");
  EXPECT_NE(sink.out().find("OK   " + abs("out/x.pdf") + "\n"), std::string::npos);
  EXPECT_EQ(summary(sink.out()), "1/2 converted, 1 failed, 0 not attempted, 0 rejected, 1 worker(s)");
}

TEST_F(ArchiveRun, SettingsThatCannotBeUsedStopTheRunBeforeAnythingIsConverted) {
  touch("x/a.pub");
  touch("taken");
  // The link's target is never created, so the link itself exists while the folder it names does
  // not.
  fs::create_directory_symlink(root_ / "gone", root_ / "dangling");
  // A null error marks the two cases whose message holds an absolute path in the scratch folder;
  // the loop builds those. The byte E9 alone is not valid UTF-8, so the message shows U+FFFD (EF
  // BF BD) in its place.
  const struct {
    const char* variable;
    const char* value;
    const char* error;
  } cases[] = {
      {"TARVOKE_SHARD", "0/3", "error: TARVOKE_SHARD=\"0/3\" is not I/N with 1 <= I <= N; nothing was converted\n"},
      {"TARVOKE_SHARD", "4/3", "error: TARVOKE_SHARD=\"4/3\" is not I/N with 1 <= I <= N; nothing was converted\n"},
      {"TARVOKE_SHARD", "two", "error: TARVOKE_SHARD=\"two\" is not I/N with 1 <= I <= N; nothing was converted\n"},
      {"TARVOKE_OUTPUT_DIR", "taken", nullptr},
      {"TARVOKE_OUTPUT_DIR", "caf\xE9", "error: TARVOKE_OUTPUT_DIR=\"caf\xEF\xBF\xBD\" is not a path this program can read; nothing was converted\n"},
      {"TARVOKE_OUTPUT_DIR", "dangling", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Clears the variable of the case before, so that exactly one unusable setting is in force.
    unset_settings();
    setenv(c.variable, c.value, 1);
    CapturingSink sink;
    bool worker_ran = false;
    const int code = run({"x"}, [&](std::uint64_t, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) {
      worker_ran = true;
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(worker_ran);
    // Standard output holds the prompt and nothing else, not even a summary; the error goes to
    // standard error.
    EXPECT_EQ(sink.out(), prompt);
    const std::string dangling = "error: TARVOKE_OUTPUT_DIR: " + abs("dangling") +
                                 " is a link to a folder that does not exist; nothing was converted\n";
    const std::string taken = "error: TARVOKE_OUTPUT_DIR: " + abs("taken") +
                              " exists and is not a folder; nothing was converted\n";
    const std::string error =
        c.error != nullptr ? std::string(c.error) : std::string(c.value) == "dangling" ? dangling : taken;
    EXPECT_EQ(sink.err(), error);
  }
}

TEST_F(ArchiveRun, TheReportHasOneRowPerSourceWithItsOutcome) {
  // Names a CSV reader must get right.
  const std::string odd = "x/a, \"quoted\"\nname.pub";
  touch(odd);
  touch("x/bad.pub");
  // These two names share the target same.pdf. Upper case sorts before lower case, so same.PUB
  // comes first and keeps the target, and same.pub is the one that fails.
  touch("x/same.pub");
  touch("x/same.PUB");
  touch("x/notes.txt");
  touch("x/z1.pub");
  touch("x/z2.pub");
  touch("x/current.pub");
  // The source is dated an hour back so that the PDF written next is clearly newer and counts as
  // current.
  fs::last_write_time(root_ / "x" / "current.pub", fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::ofstream(root_ / "x" / "current.pdf") << whole_pdf;
  setenv("TARVOKE_REPORT", "report.csv", 1);
  setenv("TARVOKE_SKIP_CURRENT", "1", 1);
  setenv("TARVOKE_WORKERS", "1", 1);
  CapturingSink sink;
  // notes.txt gets a row because it is named as an operand. The walk through x passes over it
  // without one, or a second row with its absolute path would appear.
  EXPECT_EQ(run({"x", "x/notes.txt"}, one_and_done_worker), 1);
  EXPECT_EQ(sink.err(), "");

  const auto rows = testing_support::read_csv(read_all(root_ / "report.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"source", "target", "outcome", "attempts", "seconds", "reason", "not drawn"}));
  std::map<std::string, std::vector<std::string>> by_source;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Seven fields in each row show that the comma, quotes and line break in the odd name were
    // quoted properly and split nothing.
    ASSERT_EQ(rows[i].size(), 7u);
    // emplace reports false for a source already in the map, which catches a second row that the
    // map alone would hide.
    EXPECT_TRUE(by_source.emplace(rows[i][0], rows[i]).second) << "two rows for " << rows[i][0];
  }
  const std::string name_order_first = abs(odd);  // "a, ..." sorts first: the one file converted
  // Only the converted row carries an attempt and a time, since it alone reached the worker. The
  // clash failed before the pool, so its row says 0 attempts although its outcome is "failed".
  const std::map<std::string, std::vector<std::string>> expected = {
      {"x/notes.txt", {"x/notes.txt", "", "rejected", "0", "0.00", "not a .pub file", ""}},  // as reached
      {name_order_first, {name_order_first, abs("x/a, \"quoted\"\nname.pdf"), "converted", "1", "0.25", "", "1 picture"}},
      {abs("x/same.pub"), {abs("x/same.pub"), abs("x/same.pdf"), "failed", "0", "0.00",
                           abs("x/same.pdf") + " is also the target of " + abs("x/same.PUB"), ""}},
      {abs("x/current.pub"), {abs("x/current.pub"), abs("x/current.pdf"), "current", "0", "0.00", "", ""}},
      {abs("x/bad.pub"), {abs("x/bad.pub"), abs("x/bad.pdf"), "not attempted", "0", "0.00", "", ""}},
      {abs("x/same.PUB"), {abs("x/same.PUB"), abs("x/same.pdf"), "not attempted", "0", "0.00", "", ""}},
      {abs("x/z1.pub"), {abs("x/z1.pub"), abs("x/z1.pdf"), "not attempted", "0", "0.00", "", ""}},
      {abs("x/z2.pub"), {abs("x/z2.pub"), abs("x/z2.pdf"), "not attempted", "0", "0.00", "", ""}},
  };
  EXPECT_EQ(by_source, expected);
  // The 7 files are 1 converted, 1 failed, 4 not attempted and 1 current. The rejected operand
  // stands outside that total.
  EXPECT_EQ(summary(sink.out()), "1/7 converted, 1 failed, 4 not attempted, 1 rejected, 1 current, 1 worker(s)");
}

TEST_F(ArchiveRun, AReportThatCannotBeWrittenIsAWarningAndTheRunGoesOn) {
  touch("x/a.pub");
  fs::create_directory(root_ / "folder");
  ASSERT_EQ(mkfifo((root_ / "report.fifo").c_str(), 0644), 0);  // no reader: opening it to write would wait
  const struct {
    const char* report;
    const char* reason;
  } cases[] = {
      {"no/such/folder/report.csv", "it cannot be created: "},
      {"folder", "it is not a regular file"},
      {"report.fifo", "it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    // Removes the PDF of the case before, so that its existence at the end proves this run
    // converted. In the first case there is none, which is no error.
    fs::remove(root_ / "x" / "a.pdf");
    setenv("TARVOKE_REPORT", c.report, 1);
    CapturingSink sink;
    EXPECT_EQ(run({"x"}, writing_worker), 0);
    // Only the start is compared, because the system's own wording follows "it cannot be created:
    // ".
    EXPECT_EQ(sink.err().rfind(std::string("warning: no report is written to ") + c.report + ": " + c.reason, 0), 0u)
        << sink.err();
    EXPECT_TRUE(fs::exists(root_ / "x" / "a.pdf"));
  }
  // The pipe must still be a pipe: the run has not replaced it with a regular file.
  EXPECT_TRUE(fs::is_fifo(root_ / "report.fifo"));
}

// The report path is checked against sources and targets by resolved path and by file identity.
// b.pdf does not exist yet, so those cases can only be recognised by path.
TEST_F(ArchiveRun, AReportOnAFileTheRunConvertsOrWritesStopsTheRunAndChangesNothing) {
  touch("x/a.pub");
  touch("x/b.pub");
  std::ofstream(root_ / "x" / "a.pdf") << whole_pdf;  // current: the report would have counted as it
  fs::create_symlink(root_ / "x" / "a.pub", root_ / "link.csv");
  // Hard links: no resolution of a path leads from one name to the other, only the file's
  // identity does.
  fs::create_hard_link(root_ / "x" / "a.pub", root_ / "hard.csv");
  fs::create_hard_link(root_ / "x" / "a.pdf", root_ / "hard-pdf.csv");
  const struct {
    const char* report;
    const char* output_folder;
    std::string error;
  } cases[] = {
      {"x/a.pub", nullptr, "x/a.pub is " + abs("x/a.pub") + ", a file to convert"},
      {"link.csv", nullptr, "link.csv is " + abs("x/a.pub") + ", a file to convert"},
      {"hard.csv", nullptr, "hard.csv is " + abs("x/a.pub") + ", a file to convert"},
      {"hard-pdf.csv", nullptr, "hard-pdf.csv is the PDF of " + abs("x/a.pub")},
      {"x/a.pdf", nullptr, "x/a.pdf is the PDF of " + abs("x/a.pub")},
      {"x/./b.pdf", nullptr, "x/./b.pdf is the PDF of " + abs("x/b.pub")},
      {"out/x/b.pdf", "out", "out/x/b.pdf is the PDF of " + abs("x/b.pub")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    // Also drops the output folder setting, which only the last case uses.
    unset_settings();
    setenv("TARVOKE_REPORT", c.report, 1);
    setenv("TARVOKE_SKIP_CURRENT", "1", 1);
    if (c.output_folder != nullptr) setenv("TARVOKE_OUTPUT_DIR", c.output_folder, 1);
    CapturingSink sink;
    bool worker_ran = false;
    const int code = run({"x"}, [&](std::uint64_t, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) {
      worker_ran = true;
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(worker_ran);
    EXPECT_EQ(sink.out(), prompt);
    EXPECT_EQ(sink.err(), "error: TARVOKE_REPORT: " + c.error + "; nothing was converted\n");
    // touch() wrote "x", so a report opened on the source, directly or through a link, would show
    // here as changed or emptied content.
    EXPECT_EQ(read_all(root_ / "x" / "a.pub"), "x");
    EXPECT_EQ(read_all(root_ / "x" / "a.pdf"), whole_pdf);
    EXPECT_FALSE(fs::exists(root_ / "x" / "b.pdf"));
    // The output folder must not appear either: the check comes before any folder is made.
    EXPECT_FALSE(fs::exists(root_ / "out"));
  }
}

// Neither out nor out/reports exists at the start, yet the report gets written. Under
// no/such/folder, which is outside any output folder, the same lack only gives a warning.
TEST_F(ArchiveRun, AReportInsideAnOutputFolderNotMadeYetIsWritten) {
  touch("x/a.pub");
  setenv("TARVOKE_OUTPUT_DIR", "out", 1);
  setenv("TARVOKE_REPORT", "out/reports/run.csv", 1);
  CapturingSink sink;
  EXPECT_EQ(run({"x"}, writing_worker), 0);
  EXPECT_EQ(sink.err(), "");
  const auto rows = testing_support::read_csv(read_all(root_ / "out" / "reports" / "run.csv"));
  // One header row and one row for a.pub; column 2 is the outcome.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][2], "converted");
}

TEST_F(ArchiveRun, ShardsTogetherTakeEveryFileOnceAndCountOnlyTheirOwn) {
  // n / 6 spreads the files over four folders of six: doc0 to doc5 in x/0, up to doc18 to doc23 in
  // x/3.
  for (int n = 0; n < 24; ++n) touch("x/" + std::to_string(n / 6) + "/doc" + std::to_string(n) + ".pub");
  // The worker count is not set here, so several threads may insert into the set at once and need
  // the lock.
  std::mutex mutex;
  // A multiset keeps repeats. A size of 24 together with 24 distinct names means that each file
  // was taken exactly once.
  std::multiset<std::string> taken;
  const WorkerRoutine worker = [&](std::uint64_t, WorkerSlot&, JobReceiver& jobs, Counter& converted, Counter&,
                                   const RunConfig&) {
    while (auto job = jobs.take()) {
      std::lock_guard lock(mutex);
      taken.insert(job->source);
      ++converted;
    }
  };
  std::uint64_t totals = 0;
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    setenv("TARVOKE_SHARD", shard, 1);
    CapturingSink sink;
    EXPECT_EQ(run({"x"}, worker), 0) << shard;
    const std::string line = last_line(sink.out());
    // Reads the number after the first slash: from "8/8 converted, ..." stoull takes 8 and stops
    // at the space. If every shard counted the whole tree, the sum would be 72 instead of 24.
    totals += std::stoull(line.substr(line.find('/') + 1));
  }
  EXPECT_EQ(totals, 24u);
  EXPECT_EQ(taken.size(), 24u);
  EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), 24u) << "a file taken by two shards";
}

TEST_F(ArchiveRun, AStoppedRunStartsNoNewFileWritesEveryRowAndItsSummaryAndDoesNotPause) {
  for (int n = 0; n < 5; ++n) touch("x/" + std::to_string(n) + ".pub");
  setenv("TARVOKE_REPORT", "report.csv", 1);
  setenv("TARVOKE_WORKERS", "1", 1);
  RunStop stop;
  // Converts one file; the stop comes as it does, as a signal's would.
  const WorkerRoutine worker = [&](std::uint64_t number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted,
                                   Counter& failed, const RunConfig& config) {
    JobQueue one;
    if (auto job = jobs.take()) one.put(std::move(*job));
    one.close();
    JobReceiver receiver(one);
    writing_worker(number, slot, receiver, converted, failed, config);
    // The request comes after the one job is finished and recorded, with four still waiting. The
    // take() that follows must therefore come back empty because of the stop, not for want of
    // files.
    stop.request(15);
    EXPECT_FALSE(jobs.take()) << "a file handed out after the stop";
  };
  {
    CapturingSink sink;
    // run() of the fixture passes no stop, so the driver is called directly. The exit code is 128
    // plus the number requested, here 143.
    EXPECT_EQ(run_driver({"x"}, worker, quiet_watchdog, &stop), 128 + 15);
    EXPECT_EQ(summary(sink.out()), "1/5 converted, 0 failed, 4 not attempted, 0 rejected, 1 worker(s)");
    EXPECT_EQ(sink.out().find(prompt), std::string::npos);
    std::multiset<std::string> outcomes;
    // The header row is read along with the rest, which is why "outcome" is among the expected
    // values. A multiset leaves the order of rows open.
    for (const auto& row : testing_support::read_csv(read_all(root_ / "report.csv"))) outcomes.insert(row[2]);
    EXPECT_EQ(outcomes, (std::multiset<std::string>{"outcome", "converted", "not attempted", "not attempted",
                                                    "not attempted", "not attempted"}));
  }
  // A stop before the pool (during the walk, say): no worker starts; the pause is skipped even
  // on the early ends that always pause.
  RunStop early;
  early.request(2);
  bool worker_ran = false;
  const WorkerRoutine idle = [&](std::uint64_t, WorkerSlot&, JobReceiver&, Counter&, Counter&, const RunConfig&) {
    worker_ran = true;
  };
  {
    CapturingSink sink;
    EXPECT_EQ(run_driver({"x"}, idle, quiet_watchdog, &early), 128 + 2);
    EXPECT_FALSE(worker_ran);
    // All five count as not attempted, including the one converted by the run before, because
    // skipping current files is not switched on.
    EXPECT_EQ(summary(sink.out()), "0/5 converted, 0 failed, 5 not attempted, 0 rejected, 0 worker(s)");
    EXPECT_EQ(sink.out().find(prompt), std::string::npos);
  }
  CapturingSink sink;
  // An operand that leads to no file would otherwise end with the pause and code 2. The stop,
  // still requested from the run before, turns that into 130 without a prompt.
  EXPECT_EQ(run_driver({"nothing-here"}, idle, quiet_watchdog, &early), 128 + 2);
  EXPECT_EQ(sink.out().find(prompt), std::string::npos);
}

}  // namespace
}  // namespace tarvoke
