// Whole archives with the real binaries: a killed run resumed, an output folder over sources
// that cannot be written, the report of a real run, the progress line on a terminal.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <map>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "support/csv_reader.h"

namespace tarvoke::e2e {
namespace {

using ArchiveRuns = EndToEnd;

// Takes the last line with " converted, " in it and cuts it at its last ", ", where the elapsed
// time begins: "3/4 converted, 1 failed, 1 worker(s), <time>" ends at "1 worker(s)". An output
// without a summary gives an empty string, so the caller's comparison fails instead of back()
// being called on an empty vector.
std::string summary_without_time(const std::string& out) {
  const auto lines = lines_with(out, " converted, ");
  if (lines.empty()) return {};
  return lines.back().substr(0, lines.back().rfind(", "));
}

// Descends into sub-folders and adds each comparison as 0 or 1. The extension must be exactly
// ".pdf", so sources and differently named temporaries are not counted.
std::size_t pdfs_under(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) count += entry.path().extension() == ".pdf";
  return count;
}

// Three runs over one folder of six documents: the first is killed part way, the second must
// convert just what is missing, and the third must find nothing to do.
TEST_F(ArchiveRuns, AKilledRunIsResumedAndARunAfterThatConvertsNothing) {
  for (const char* name : {"a.pub", "b.pub", "c.pub", "sub/d.pub", "sub/e.pub", "sub/f.pub"}) add_document(name);
  SKIP_WITHOUT_CORPUS();
  // The delay keeps six exports going long enough for the 20 ms poll below to see two finished
  // files while others are still to come.
  RunOptions slow = with_faults("ExportAsFixedFormat:delay=400");
  slow.environment["TARVOKE_SKIP_CURRENT"] = "1";
  const std::string out_file = (state_ / "killed.out").string();
  const pid_t killed = start_tarvoke({folder_.string()}, slow, out_file, (state_ / "killed.err").string());
  // The deadline only bounds the wait: if two OK lines never appear, the run is killed anyway and
  // the assertions on written decide.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (lines_with(read_file(out_file), "OK   ").size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // SIGKILL cannot be caught, so tarvoke gets no chance to tidy up. Waiting for it before counting
  // means that it can put no further PDF in place afterwards.
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  // Counted on disk and not from the OK lines, because a PDF may be in place whose line was not
  // yet read. What the resumed run must do follows from this number.
  const std::size_t written = pdfs_under(folder_);
  ASSERT_GE(written, 2u);
  // With all six written there would be nothing to resume. The check also keeps the unsigned 6 -
  // written below from wrapping.
  ASSERT_LT(written, 6u) << "the run ended before it was killed";

  RunOptions resume;
  resume.environment = {{"TARVOKE_SKIP_CURRENT", "1"}, {"TARVOKE_WORKERS", "1"}};
  const RunResult second = run_tarvoke({folder_.string()}, resume);
  EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_EQ(lines_with(second.out, "OK   ").size(), 6 - written) << second.out;
  // With two PDFs left by the killed run, this expects "4/6 converted, 0 failed, 0 not attempted,
  // 0 rejected, 2 current, 1 worker(s)".
  EXPECT_EQ(summary_without_time(second.out), std::to_string(6 - written) + "/6 converted, 0 failed, 0 not attempted, 0 rejected, " +
                                                  std::to_string(written) + " current, 1 worker(s)");

  const RunResult third = run_tarvoke({folder_.string()}, resume);
  EXPECT_EQ(third.exit_code, 0) << third.out << third.err;
  // A search backwards from position 0 can match only at the start, so the output must open with
  // an empty line and the summary, with no OK line before them. Nothing is left to convert, so no
  // worker is counted even though one was asked for.
  EXPECT_EQ(third.out.rfind("\n0/6 converted, 0 failed, 0 not attempted, 0 rejected, 6 current, 0 worker(s), ", 0), 0u)
      << third.out;
  EXPECT_EQ(pdfs_under(folder_), 6u);
}

// Sources in folders the run may read but not write, with two loose documents of the same name, so
// that both the mirrored layout and a clash of targets are seen in one run.
TEST_F(ArchiveRuns, AnOutputFolderOverSourcesThatCannotBeWrittenGetsTheMirrorTree) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run tarvoke as a user the sources refuse";
  const std::string a = add_document("share/archive/a.pub");
  add_document("share/archive/2019/Menu.PUB");
  add_document("share/loose/same.pub");
  add_document("share/other/same.pub");
  SKIP_WITHOUT_CORPUS();
  const fs::path out = folder_ / "out";
  fs::create_directory(out);
  // The run is not root, so the output folder made here by root must be open to other users.
  fs::permissions(out, fs::perms::all);
  // Sets the folders below share to 0755 whatever the umask was: user 65534 can list and enter
  // them but cannot create a PDF beside a source.
  for (const auto& entry : fs::recursive_directory_iterator(folder_ / "share")) {
    if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all | fs::perms::group_read |
                                                                 fs::perms::group_exec | fs::perms::others_read |
                                                                 fs::perms::others_exec);
  }
  RunOptions options;
  options.run_as_uid = 65534;  // nobody: the sources' folders are root's and not writable to it
  options.environment = {{"TARVOKE_OUTPUT_DIR", out.string()}, {"TARVOKE_WORKERS", "1"}};
  const std::string loose = (folder_ / "share/loose/same.pub").string();
  const std::string other = (folder_ / "share/other/same.pub").string();
  // The order of the operands matters: loose comes before other, so it gets same.pdf and other is
  // the one refused.
  const RunResult run = run_tarvoke({(folder_ / "share/archive").string(), loose, other}, options);

  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_EQ(lines_with(run.out, "FAIL ").size(), 1u) << run.out;
  EXPECT_EQ(lines_with(run.out, "FAIL " + other + " (" + (out / "same.pdf").string() + " is also the target of " + loose + ")").size(), 1u)
      << run.out;
  // A folder given as operand keeps its own name beneath the output folder, hence
  // archive/2019/Menu.pdf, while a document named directly goes straight into it, hence same.pdf.
  for (const char* target : {"archive/a.pdf", "archive/2019/Menu.pdf", "same.pdf"}) {
    EXPECT_TRUE(is_complete_pdf(read_file(out / target))) << target << "\n" << run.out;
  }
  EXPECT_EQ(pdfs_under(folder_ / "share"), 0u);
  // Four sources, one refused for its target. TARVOKE_SKIP_CURRENT is not set here, so the summary
  // has no "current" count.
  EXPECT_EQ(summary_without_time(run.out), "3/4 converted, 1 failed, 0 not attempted, 0 rejected, 1 worker(s)");
  EXPECT_FALSE(fs::exists(pdf_for(a)));
}

// Four sources with three outcomes between them: two converted, one failed and one rejected before
// any conversion.
TEST_F(ArchiveRuns, TheReportOfARealRunHasOneRowPerSourceThatACsvReaderReadsBack) {
  // A comma, a quote and a line break in one name are what a CSV field must be quoted for; written
  // raw, they would shift the columns or split the row.
  const std::string odd = add_document("in/a, \"b\"\nc.pub");
  const std::string good = add_document("in/good.pub");
  const std::string damaged = add_lookalike("in/damaged.pub");
  SKIP_WITHOUT_CORPUS();
  const std::string report = (state_ / "report.csv").string();
  RunOptions options;
  options.environment = {{"TARVOKE_REPORT", report}, {"TARVOKE_WORKERS", "2"}};
  const std::string missing = (folder_ / "missing.pub").string();
  const RunResult run = run_tarvoke({(folder_ / "in").string(), missing}, options);
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;

  const auto rows = testing_support::read_csv(read_file(report));
  // A header and four sources. The name with a line break must not add a row.
  ASSERT_EQ(rows.size(), 5u) << read_file(report);
  std::map<std::string, std::vector<std::string>> by_source;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 7u);
    by_source[rows[i][0]] = rows[i];
  }
  // The map would silently merge two rows of one source; four rows giving four keys shows that
  // each source has its own.
  ASSERT_EQ(by_source.size(), 4u);
  EXPECT_EQ(by_source[odd][1], pdf_for(odd));
  EXPECT_EQ(by_source[odd][2], "converted");
  EXPECT_EQ(by_source[odd][3], "1");
  EXPECT_TRUE(std::regex_match(by_source[odd][4], std::regex("\\d+\\.\\d\\d"))) << by_source[odd][4];
  EXPECT_EQ(by_source[good][2], "converted");
  EXPECT_EQ(by_source[damaged][2], "failed");
  EXPECT_FALSE(by_source[damaged][5].empty());
  // The reason is taken from the report and looked for in the output, so the two cannot drift
  // apart without failing here.
  EXPECT_EQ(lines_with(run.out, "FAIL " + damaged + " (" + by_source[damaged][5] + ")").size(), 1u)
      << "the reason is the FAIL line's: " << run.out;
  EXPECT_EQ(by_source[missing][2], "rejected");
  // A rejected operand never got a target, so its PDF column is empty.
  EXPECT_EQ(by_source[missing][1], "");
}

// A newsletter from the corpus made to lose one kind of thing each, in place of a byte or two:
// its JPEG no longer a JPEG, its plain WordArt an arch, its first letter one no font has.
TEST_F(ArchiveRuns, TheReportNamesWhatEachPdfLacksAndNothingForOneDrawnWhole) {
  const fs::path original = fs::path(TARVOKE_CORPUS) / "poi" / "SampleNewsletter.pub";
  if (std::string(TARVOKE_CORPUS).empty() || !fs::exists(original)) GTEST_SKIP() << "no corpus";
  const std::string bytes = read_file(original);
  // Overwrites only as many bytes as replace holds, at the first place find occurs. The file keeps
  // its length and the offsets stored in it stay true; find may be longer than replace, just to
  // single out the place.
  const auto losing = [&](const std::string& name, const std::string& find, const std::string& replace) {
    std::string changed = bytes;
    const std::size_t at = changed.find(find);
    EXPECT_NE(at, std::string::npos) << name;
    if (at != std::string::npos) changed.replace(at, replace.size(), replace);
    write_file(folder_ / name, changed);
    return (folder_ / name).string();
  };
  // An empty search matches at 0 and replaces no bytes, so this is an unchanged copy: the control
  // that must lose nothing.
  const std::string whole = losing("whole.pub", "", "");
  const std::string picture = losing("picture.pub", std::string("\xFF\xD8\xFF", 3), std::string(3, '\0'));
  // Escher's shape record of the plain WordArt (type 136): made an arch (type 144).
  const std::string wordart = losing("wordart.pub", std::string("\x82\x08\x0A\xF0", 4), std::string("\x02\x09", 2));
  // "This week in class", its "T" made U+2FE0, which no font draws.
  const std::string characters = losing("characters.pub", std::string("T\0h\0i\0s\0 \0w\0e\0e\0k\0", 18),
                                        std::string("\xE0\x2F", 2));
  const std::string report = (state_ / "report.csv").string();
  RunOptions options;
  options.environment = {{"TARVOKE_REPORT", report}, {"TARVOKE_WORKERS", "2"}};
  const RunResult run = run_tarvoke({folder_.string()}, options);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // A loss in the drawing is not a failure: the exit code stays 0 and only the report tells of it.
  EXPECT_EQ(run.out.find("not drawn"), std::string::npos) << "no output line changes: " << run.out;

  const auto rows = testing_support::read_csv(read_file(report));
  ASSERT_EQ(rows.size(), 5u) << read_file(report);
  EXPECT_EQ(rows[0].back(), "not drawn");
  std::map<std::string, std::string> lost;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 7u);
    EXPECT_EQ(rows[i][2], "converted") << rows[i][0];
    lost[rows[i][0]] = rows[i][6];
  }
  EXPECT_EQ(lost[whole], "");
  EXPECT_EQ(lost[picture], "1 picture");
  EXPECT_EQ(lost[wordart], "1 WordArt");
  // Only the wording is fixed here, singular or plural; the number is left open.
  EXPECT_TRUE(std::regex_match(lost[characters], std::regex("[0-9]+ characters?"))) << lost[characters];
}

// What a terminal shows once every erased status line is taken out.
std::string screen_without_status(const std::string& received) {
  // A status is erased by a carriage return, blanks over it and another carriage return: "[1/5]
  // x\r       \r" vanishes whole. A line ending in "\r\n" stays, as no blank follows its carriage
  // return.
  return std::regex_replace(received, std::regex("[^\r\n]*\r +\r"), "");
}

// The same folder is converted twice, first on a terminal and then with piped output, so that the
// status line must show in the first run and be absent from the second.
TEST_F(ArchiveRuns, TheProgressLineIsShownOnATerminalAndNeverMixedWithALine) {
  for (const char* name : {"a.pub", "b.pub", "c.pub", "d.pub"}) add_document(name);
  const std::string damaged = add_lookalike("e.pub");
  SKIP_WITHOUT_CORPUS();
  RunOptions options = with_faults("ExportAsFixedFormat:delay=100", 2);
  options.on_terminal = true;
  const RunResult shown = run_tarvoke({folder_.string()}, options);
  EXPECT_EQ(shown.exit_code, 1);
  for (const char* step : {"[0/5] ", "[1/5] ", "[4/5] "}) EXPECT_NE(shown.out.find(step), std::string::npos) << step << shown.out;
  // At least one status with an estimate of the time left must have been shown and then erased.
  EXPECT_TRUE(std::regex_search(shown.out, std::regex(" left\r +\r"))) << shown.out;
  // Once erased, no status is left on the screen: every line is whole, the summary last.
  const std::string screen = screen_without_status(shown.out);
  // What remains after taking out the erased statuses must hold no counter; one found here was
  // left standing or ran into another line.
  EXPECT_EQ(screen.find("/5] "), std::string::npos) << screen;
  EXPECT_EQ(lines_with(screen, "OK   ").size(), 4u) << screen;
  EXPECT_EQ(lines_with(screen, "FAIL " + damaged + " (").size(), 1u) << screen;
  EXPECT_TRUE(screen.ends_with("Press Enter to exit...\r\n")) << screen;  // the terminal's line break

  options.on_terminal = false;
  // Removes the PDFs of the first run, so that the piped run starts from the same folder.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().extension() == ".pdf") fs::remove(entry.path());
  }
  const RunResult piped = run_tarvoke({folder_.string()}, options);
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(piped.err.find("/5]"), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
}

}  // namespace
}  // namespace tarvoke::e2e
