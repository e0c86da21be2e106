// tarvoke tried as a new user would: what it says about the operands it cannot take.

#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace tarvoke::e2e {
namespace {

using CommandLine = EndToEnd;

// Expected whenever the operands yield nothing to convert, whether none were given or none could
// be taken.
const std::string notice = "No .pub files to convert. Drag and drop .pub files or folders onto this executable.\n";

TEST_F(CommandLine, NoOperandsGiveTheNoticeAndCode2AtOnceWhenInputIsClosed) {
  const RunResult run = run_tarvoke({});
  EXPECT_EQ(run.exit_code, 2);
  // Its line ended: the output of a run that follows in the same file starts on a line of its own.
  EXPECT_EQ(run.out, "Press Enter to exit...\n");
  EXPECT_EQ(run.err, notice);
}

// Five operands that are refused for five different reasons, and a folder that is accepted but has
// no document in it.
TEST_F(CommandLine, EveryOperandThatCannotBeTakenGetsItsSkipLineInOrder) {
  write_file(folder_ / "notes.txt", "text");
  fs::create_directories(folder_ / "folder" / "inner");
  write_file(folder_ / "folder" / "inner" / "readme.txt", "text");
  // The folder behind this link is itself an operand below, so it is the link that is refused and
  // not what it leads to.
  fs::create_directory_symlink(folder_ / "folder", folder_ / "folder-link");
  // The link exists but its target does not, which is told apart from missing.pub, where the name
  // itself is absent.
  fs::create_symlink(folder_ / "nowhere.pub", folder_ / "dangling.pub");
  ASSERT_EQ(mkfifo((folder_ / "a.pub").c_str(), 0644), 0);  // must never block the run

  RunOptions options;
  // Lets the operands be relative; the SKIP lines must then repeat them as they were typed.
  options.working_directory = folder_.string();
  const RunResult run = run_tarvoke({"missing.pub", "notes.txt", "folder-link", "dangling.pub", "a.pub", "folder"}, options);
  EXPECT_EQ(run.exit_code, 2);
  const std::vector<std::string> expected = {
      "SKIP missing.pub (cannot access: No such file or directory (os error 2))",
      "SKIP notes.txt (not a .pub file)",
      "SKIP folder-link (directory link or junction skipped)",
      "SKIP dangling.pub (file not found)",
      "SKIP a.pub (not a file: a FIFO)",
      "Press Enter to exit...",
  };
  // An empty search matches each line, so the whole output is compared, order included. The folder
  // without documents must add no line of its own.
  EXPECT_EQ(lines_with(run.out, ""), expected) << run.out;
  EXPECT_EQ(run.err, notice);
}

TEST_F(CommandLine, AnUnreadableFolderIsSkippedAndTheRestConverted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run tarvoke as another user";
  const std::string doc = add_lookalike("open/doc.pub");
  fs::create_directories(folder_ / "closed");
  // Root would read the folder in spite of its mode, which is why the run is made as another user.
  fs::permissions(folder_ / "closed", fs::perms::none);
  RunOptions options = with_faults("startup:fail");  // no server needed: only the SKIP line matters
  options.run_as_uid = 65534;
  options.working_directory = folder_.string();
  const RunResult run = run_tarvoke({"closed", "open"}, options);
  EXPECT_EQ(lines_with(run.out, "SKIP closed (cannot read directory: Permission denied (os error 13))").size(), 1u) << run.out;
  EXPECT_EQ(lines_with(run.out, "1 rejected").size(), 1u) << run.out;
  // The code is 1 and not 2, since doc.pub was there to convert even though no server could start.
  EXPECT_EQ(run.exit_code, 1);
  fs::permissions(folder_ / "closed", fs::perms::owner_all);
}

TEST_F(CommandLine, AFileNameCannotSplitOrForgeALine) {
  write_file(folder_ / "evil\nOK   forged.txt", "text");
  RunOptions options;
  options.working_directory = folder_.string();
  const RunResult run = run_tarvoke({"evil\nOK   forged.txt"}, options);
  EXPECT_EQ(run.exit_code, 2);
  // The line break is shown as U+FFFD, the bytes EF BF BD, so the "OK" in the name stays inside
  // its SKIP line. Comparing the whole output rules out a second line.
  EXPECT_EQ(run.out, "SKIP evil\xEF\xBF\xBDOK   forged.txt (not a .pub file)\nPress Enter to exit...\n");
}

}  // namespace
}  // namespace tarvoke::e2e
