// tarvoke killed at random moments never leaves a damaged PDF: every target holds the old PDF or
// a complete new one, or the old one waits under its backup name; and no server outlives it.

#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace tarvoke::e2e {
namespace {

using CrashSafety = EndToEnd;

std::string old_pdf(int index) { return "%PDF-1.4\n% the old PDF number " + std::to_string(index) + "\n%%EOF\n"; }

TEST_F(CrashSafety, AKillAtAnyMomentLeavesOldOrCompletePdfs) {
  constexpr int documents = 6;
  constexpr int rounds = 40;
  std::vector<std::string> sources;
  for (int i = 0; i < documents; ++i) sources.push_back(add_document("doc" + std::to_string(i) + ".pub"));
  SKIP_WITHOUT_CORPUS();

  std::mt19937 random(20261213);  // fixed: a failing round can be replayed
  std::uniform_int_distribution<int> kill_after_ms(0, 2500);
  std::uniform_int_distribution<int> delay_ms(0, 150);
  int rounds_with_new_pdfs = 0;

  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename().string().rfind("~tarvoke-", 0) == 0) fs::remove(entry.path());
    }
    for (int i = 0; i < documents; ++i) write_file(pdf_for(sources[i]), old_pdf(i));

    RunOptions options = with_faults("ExportAsFixedFormat:delay=" + std::to_string(delay_ms(random)) +
                                         ";Close:delay=" + std::to_string(delay_ms(random)) +
                                         ";Open:delay=" + std::to_string(delay_ms(random)),
                                     2);
    const std::string out = folder_.string() + ".out";
    const std::string err = folder_.string() + ".err";
    const int child = start_tarvoke({folder_.string()}, options, out, err);
    std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms(random)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    fs::remove(out);
    fs::remove(err);

    EXPECT_TRUE(pubservers_left_after(std::chrono::seconds(3)).empty()) << "a pubserver outlived a killed tarvoke";

    bool any_new = false;
    for (int i = 0; i < documents; ++i) {
      const std::string target = pdf_for(sources[i]);
      if (fs::exists(target)) {
        const std::string bytes = read_file(target);
        const bool old = bytes == old_pdf(i);
        any_new = any_new || !old;
        EXPECT_TRUE(old || is_complete_pdf(bytes)) << target << " holds " << bytes.size() << " bytes";
        continue;
      }
      // Between the two renames the old PDF lives under a backup name.
      bool backed_up = false;
      for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("~tarvoke-backup-", 0) == 0 && read_file(entry.path()) == old_pdf(i)) backed_up = true;
      }
      EXPECT_TRUE(backed_up) << target << " is gone and no backup holds its old PDF";
    }
    if (any_new) ++rounds_with_new_pdfs;
  }
  // The kills came both before and after conversions finished, so both sides were checked.
  EXPECT_GT(rounds_with_new_pdfs, 0);
  EXPECT_LT(rounds_with_new_pdfs, rounds);

  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().filename().string().rfind("~tarvoke-", 0) == 0) fs::remove(entry.path());
  }
}

// The lock file of the run with process `pid`, if it has one in `folder`.
std::optional<fs::path> lock_file_of(const fs::path& folder, pid_t pid) {
  const std::string prefix = "~tarvoke-" + std::to_string(pid) + ".";
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.ends_with(".lock")) return entry.path();
  }
  return std::nullopt;
}

TEST_F(CrashSafety, ARunRecoversWhatKilledRunsLeftAndNeverWhatALiveRunHolds) {
  const std::string a = add_document("a.pub");
  const std::string b = add_document("b.pub");
  SKIP_WITHOUT_CORPUS();
  // A run that is converting a.pub for as long as this test needs.
  const std::string out = (state_ / "live.out").string();
  const std::string err = (state_ / "live.err").string();
  const pid_t live = start_tarvoke({a}, with_faults("ExportAsFixedFormat:delay=60000"), out, err);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!lock_file_of(folder_, live) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto live_lock = lock_file_of(folder_, live);
  ASSERT_TRUE(live_lock) << read_file(err);

  // Meanwhile, a run killed between the two renames of c.pdf's replacement, and in an export.
  const std::string dead = "7.0badcafe";
  std::string note = "~tarvoke-backup-" + dead + "-2.pdf";  // its lock file's note: whose backup
  note += '\0';
  note += "c.pdf";
  note += '\0';
  write_file(folder_ / ("~tarvoke-" + dead + ".lock"), note);
  write_file(folder_ / ("~tarvoke-backup-" + dead + "-2.pdf"), old_pdf(2));
  write_file(folder_ / ("~tarvoke-" + dead + "-3.pdf"), "%PDF-1.4\n% cut short");

  // A second run in the same folder, at the same time.
  const RunResult second = run_tarvoke({b});
  EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_EQ(lines_with(second.err, "recovered: "),
            (std::vector<std::string>{
                "recovered: " + pdf_for((folder_ / "c.pub").string()) + " put back from " +
                    (folder_ / ("~tarvoke-backup-" + dead + "-2.pdf")).string() +
                    ", where a run that ended early left it",
                "recovered: 1 temporary file(s) and 0 replaced PDF(s) that runs which ended early left beside the "
                "targets deleted"}))
      << second.err;
  EXPECT_EQ(read_file(folder_ / "c.pdf"), old_pdf(2));
  EXPECT_TRUE(is_complete_pdf(read_file(pdf_for(b))));
  EXPECT_TRUE(fs::exists(*live_lock)) << "the live run's lock file was taken";
  EXPECT_FALSE(fs::exists(folder_ / ("~tarvoke-" + dead + ".lock")));

  // Killed in its export, the first run leaves its lock file; the next run clears it.
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);
  EXPECT_TRUE(pubservers_left_after(std::chrono::seconds(3)).empty());
  EXPECT_TRUE(fs::exists(*live_lock));
  const RunResult third = run_tarvoke({a});
  EXPECT_EQ(third.exit_code, 0) << third.out << third.err;
  EXPECT_TRUE(is_complete_pdf(read_file(pdf_for(a))));
  // The fixture's end checks that nothing named ~tarvoke- is left.
}

}  // namespace
}  // namespace tarvoke::e2e
