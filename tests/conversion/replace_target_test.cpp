/*
 * Runs replace_target on real files in scratch folders and checks what stands at the target
 * afterwards, whether a backup is left and what the error text says. The fixture prepares a new
 * PDF under a temporary name, and each test decides what already occupies the target. Failures
 * come either from the file system itself or from a disk that refuses chosen renames. In the
 * failing cases the temporary file must survive, because removing it is the caller's task.
 */
#include "conversion/replace_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/scratch_folder.h"

#include "conversion/file_names.h"
#include "platform/file_system.h"

namespace tarvoke {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so a missing PDF fails the content
// comparisons instead of throwing.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the next step looks at it.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The real disk, except for the renames a test makes fail.
class FailingDisk final : public platform::SystemDisk {
 public:
  enum class Rename { aside, move_in, restore };
  explicit FailingDisk(std::set<Rename> failing) : failing_(std::move(failing)) {}

  // Tells the three renames apart by the backup prefix, looking at the destination first.
  // Report.pdf to a backup name is aside, a backup name to Report.pdf is restore, and
  // ~tarvoke-1-0.pdf to Report.pdf is move_in. The whole path is searched, so a folder with that
  // prefix in its name would confuse the choice.
  Expected<Ok, platform::SystemError> rename_replacing(const platform::NativeString& from,
                                                      const platform::NativeString& to) override {
    const bool from_backup = from.find("~tarvoke-backup-") != std::string::npos;
    const bool to_backup = to.find("~tarvoke-backup-") != std::string::npos;
    const Rename which = to_backup ? Rename::aside : from_backup ? Rename::restore : Rename::move_in;
    // Refused before the disk is touched, so both files stay as they were. EACCES is the 13 that
    // the message checks look for.
    if (failing_.count(which)) return unexpected(platform::system_error(EACCES));
    return SystemDisk::rename_replacing(from, to);
  }

 private:
  std::set<Rename> failing_;
};

class ReplaceTarget : public testing::Test {
 protected:
  // Only the temporary file is made here; a test that needs a previous PDF writes it itself.
  void SetUp() override {
    temporary_ = (folder_ / "~tarvoke-1-0.pdf").string();
    target_ = (folder_ / "Report.pdf").string();
    write(temporary_, "%PDF-new");
  }

  std::vector<std::string> backups() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const auto name = entry.path().filename().string();
      if (name.rfind("~tarvoke-backup-", 0) == 0) names.push_back(name);
    }
    return names;
  }

  testing_support::ScratchFolder scratch_;
  // Initialised from scratch_, which must therefore stay declared above it.
  const fs::path folder_ = scratch_.path();
  std::string temporary_;
  std::string target_;
};

TEST_F(ReplaceTarget, WithoutAPreviousPdfOneRenameAndNoBackupName) {
  const std::uint64_t before = draw_name_number();
  ASSERT_TRUE(replace_target(temporary_, target_));
  // The draw above took one number and this one takes the next; a backup name made in between
  // would have pushed the result to before + 2.
  EXPECT_EQ(draw_name_number(), before + 1);  // no backup number drawn
  EXPECT_EQ(read(target_), "%PDF-new");
  EXPECT_FALSE(fs::exists(temporary_));
}

TEST_F(ReplaceTarget, AnExistingPdfIsReplacedAndItsBackupRemoved) {
  write(target_, "%PDF-old");
  // With before at 7, the leftover gets number 8, the backup name drawn during the replacement is
  // the same, and the final draw gives 9. The stale file must neither block the replacement nor
  // survive it.
  const std::uint64_t before = draw_name_number();
  // A leftover under the very name about to be drawn.
  write(folder_ / ("~tarvoke-backup-" + run_token() + "-" + std::to_string(before + 1) + ".pdf"), "stale");
  ASSERT_TRUE(replace_target(temporary_, target_));
  EXPECT_EQ(draw_name_number(), before + 2);
  EXPECT_EQ(read(target_), "%PDF-new");
  EXPECT_TRUE(backups().empty());
  EXPECT_FALSE(fs::exists(temporary_));
}

TEST_F(ReplaceTarget, FailuresKeepTheOldPdfSomewhereNamed) {
  using Rename = FailingDisk::Rename;
  struct Case {
    const char* name;
    std::set<Rename> failing;
    // False when the old PDF is left only under its backup name.
    bool old_at_target;
  };
  const Case cases[] = {
      {"cannot move aside", {Rename::aside}, true},
      {"move-in fails, restored", {Rename::move_in}, true},
      {"move-in and restore fail", {Rename::move_in, Rename::restore}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so backups are cleared first and the counts below speak of the
    // current case alone.
    for (const auto& name : backups()) fs::remove(folder_ / name);
    write(target_, "%PDF-old");
    write(temporary_, "%PDF-new");
    FailingDisk disk(c.failing);
    const auto result = replace_target(temporary_, target_, disk);
    ASSERT_FALSE(result);
    const std::string& message = result.error();
    EXPECT_EQ(message.rfind("could not replace " + target_ + ": ", 0), 0u) << message;
    EXPECT_NE(message.find("(os error 13)"), std::string::npos) << message;
    EXPECT_EQ(read(temporary_), "%PDF-new");  // the caller deletes it
    if (c.old_at_target) {
      EXPECT_EQ(read(target_), "%PDF-old");
      EXPECT_TRUE(backups().empty());
    } else {
      // The old PDF was moved aside, then both the move-in and the way back were refused, so
      // nothing stands at the target and the backup is the only copy.
      EXPECT_FALSE(fs::exists(target_));
      ASSERT_EQ(backups().size(), 1u);
      const fs::path backup = folder_ / backups().front();
      EXPECT_EQ(read(backup), "%PDF-old");
      EXPECT_NE(message.find("replacement failed: "), std::string::npos) << message;
      EXPECT_NE(message.find("; restoring the previous PDF also failed: "), std::string::npos) << message;
      // The message must close with the full path of the backup, since that is how the user finds
      // the old PDF again.
      EXPECT_TRUE(message.ends_with("; previous PDF remains at " + backup.string())) << message;
    }
  }
}

TEST_F(ReplaceTarget, ARenameTheSystemRefusesNamesTheTarget) {
  // The parent folder doesn't exist, so the real disk reports ENOENT, which is error 2, without
  // any FailingDisk.
  const std::string unreachable = (folder_ / "no-such-folder" / "Report.pdf").string();
  const auto result = replace_target(temporary_, unreachable);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("could not replace " + unreachable + ": ", 0), 0u) << result.error();
  EXPECT_NE(result.error().find("(os error 2)"), std::string::npos) << result.error();
  EXPECT_TRUE(fs::exists(temporary_));
}

TEST_F(ReplaceTarget, SomethingOtherThanAFileAtTheTargetIsNeverMoved) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. An ASSERT inside one
    // leaves only that lambda, not the test.
    void (*make)(const fs::path& target);
    bool fails;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& target) {
         fs::create_directory(target);
         write(target / "inside.txt", "keep");
       }, true},
      {"a FIFO", [](const fs::path& target) { ASSERT_EQ(mkfifo(target.c_str(), 0644), 0); }, true},
      {"a link to a folder", [](const fs::path& target) {
         fs::create_directory(target.string() + "-folder");
         fs::create_directory_symlink(target.string() + "-folder", target);
       }, true},
      {"a link to a file", [](const fs::path& target) {
         write(target.string() + "-file", "%PDF-old");
         fs::create_symlink(target.string() + "-file", target);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, since every case puts a different kind of entry under the same
    // name.
    testing_support::ScratchFolder scratch;
    const fs::path target = scratch.path() / "Report.pdf";
    const fs::path temporary = scratch.path() / "~tarvoke-1-0.pdf";
    write(temporary, "%PDF-new");
    c.make(target);
    // Looks at the entry itself without following links, so a link to a folder counts as a link
    // and swapping it for a real folder would be noticed.
    const auto kind_before = fs::symlink_status(target).type();
    const auto replaced = replace_target(temporary.string(), target.string());
    if (!c.fails) {
      EXPECT_TRUE(replaced.has_value());
      EXPECT_EQ(read(target), "%PDF-new");
      continue;
    }
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error(), target.string() + " exists and is not a file");
    EXPECT_EQ(fs::symlink_status(target).type(), kind_before);
    EXPECT_TRUE(fs::exists(temporary)) << "the caller removes the temporary file";
    // Even a move aside that was later undone is ruled out as far as leftovers show: no backup
    // name may remain.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      EXPECT_EQ(entry.path().filename().string().rfind("~tarvoke-backup-", 0), std::string::npos) << entry.path();
    }
  }
}

TEST_F(ReplaceTarget, AReplacedPdfKeepsItsPermissions) {
  write(target_, "%PDF-old");
  // Read-only for everyone, unlike the temporary file just written by the fixture, so equal
  // permissions afterwards must have been carried over from the old PDF.
  fs::permissions(target_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(replace_target(temporary_, target_).has_value());
  EXPECT_EQ(read(target_), "%PDF-new");
  EXPECT_EQ(fs::status(target_).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(backups().empty());
}

}  // namespace
}  // namespace tarvoke
