// What ended runs left beside the targets is recovered, and what a run still going holds is
// not touched: the run's lock file tells the two apart.

#include "conversion/debris_recovery.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "conversion/file_names.h"
#include "conversion/run_locks.h"
#include "platform/file_system.h"
#include "platform/lock_file.h"
#include "support/scratch_folder.h"

namespace tarvoke {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A lock file of run `token`, with its notes of backups; held when `live`.
std::optional<platform::LockFile> lock_of(const fs::path& folder, const std::string& token,
                                          const std::vector<std::pair<std::string, std::string>>& backups, bool live) {
  auto lock = platform::LockFile::create((folder / ("~tarvoke-" + token + ".lock")).string());
  EXPECT_TRUE(lock);
  std::string notes;
  for (const auto& [backup, target] : backups) notes += backup_note(backup, target);
  EXPECT_TRUE(lock->replace_contents(notes));
  if (!live) return std::nullopt;  // the run ended: its lock is free, its file stays
  return std::move(lock).value();
}

TEST(DebrisRecovery, AnEndedRunsFilesAreRecoveredAndALiveRunsAreLeft) {
  testing_support::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  // A run still going, between its two renames: its backup is the only copy of live.pdf.
  const auto live = lock_of(folder, "11.aaaaaaaa", {{"~tarvoke-backup-11.aaaaaaaa-4.pdf", "live.pdf"}}, true);
  write_file(folder / "~tarvoke-11.aaaaaaaa-3.pdf", "%PDF-1.4 being written");
  write_file(folder / "~tarvoke-backup-11.aaaaaaaa-4.pdf", "old live");
  // A run that was killed: cut between the renames of gone.pdf, after those of kept.pdf, and
  // in the middle of an export.
  lock_of(folder, "22.bbbbbbbb",
          {{"~tarvoke-backup-22.bbbbbbbb-5.pdf", "gone.pdf"}, {"~tarvoke-backup-22.bbbbbbbb-6.pdf", "kept.pdf"}}, false);
  write_file(folder / "~tarvoke-backup-22.bbbbbbbb-5.pdf", "old gone");
  write_file(folder / "~tarvoke-backup-22.bbbbbbbb-6.pdf", "old kept");
  write_file(folder / "kept.pdf", "new kept");
  write_file(folder / "~tarvoke-22.bbbbbbbb-7.pdf", "%PDF-1.4 half");
  write_file(folder / "~tarvoke-backup-22.bbbbbbbb-8.pdf", "whose?");  // no note: left
  // A run whose lock file is gone has ended: it deletes it only at its end.
  write_file(folder / "~tarvoke-33.cccccccc-1.pdf", "%PDF-1.4 left");
  // An earlier version's names: by a process that still runs (this one), whose backup says
  // nothing of its target, and by one that is gone.
  const std::string own_old = "~tarvoke-" + std::to_string(getpid()) + "-1.pdf";
  write_file(folder / own_old, "%PDF-1.4 own");
  write_file(folder / "~tarvoke-backup-999999999-2.pdf", "old of what?");
  write_file(folder / "~tarvoke-999999999-1.pdf", "%PDF-1.4 of a gone process");
  write_file(folder / "~tarvoke-notes.txt", "not ours");
  // An ended run that left nothing but its lock file.
  lock_of(folder, "44.dddddddd", {}, false);

  const RecoveredDebris recovered = recover_debris({folder.string() + "/"});

  const bool old_form_provable = platform::only_this_machine_writes(folder.string());
  EXPECT_EQ(recovered.temporaries, 2u + (old_form_provable ? 1 : 0));
  EXPECT_EQ(recovered.superseded, 1u);
  ASSERT_EQ(recovered.restored.size(), 1u);
  EXPECT_EQ(recovered.restored[0].second, (folder / "gone.pdf").string());
  EXPECT_EQ(read_file(folder / "gone.pdf"), "old gone");
  EXPECT_EQ(read_file(folder / "kept.pdf"), "new kept");
  std::set<std::string> left = {"~tarvoke-11.aaaaaaaa.lock", "~tarvoke-11.aaaaaaaa-3.pdf",
                                "~tarvoke-backup-11.aaaaaaaa-4.pdf", "~tarvoke-backup-22.bbbbbbbb-8.pdf",
                                own_old, "~tarvoke-backup-999999999-2.pdf", "~tarvoke-notes.txt", "gone.pdf",
                                "kept.pdf"};
  if (!old_form_provable) left.insert("~tarvoke-999999999-1.pdf");
  EXPECT_EQ(names_in(folder), left);
  EXPECT_EQ(read_file(folder / "~tarvoke-backup-11.aaaaaaaa-4.pdf"), "old live");
}

TEST(DebrisRecovery, ARunsOwnLockIsHeldWhileItHasFilesThereAndGoesAtItsEnd) {
  testing_support::ScratchFolder scratch;
  const std::string target = (scratch.path() / "Report.pdf").string();
  const std::string other = (scratch.path() / "Other.pdf").string();
  const std::string backup = (scratch.path() / "~tarvoke-backup-x.pdf").string();
  const std::string path = lock_path_beside(target);
  std::optional<platform::LockFile> taken;
  RunLocks locks;
  {
    auto first = locks.hold_beside(target);
    ASSERT_TRUE(first);
    auto second = locks.hold_beside(other);  // another worker in the same folder
    ASSERT_TRUE(second);
    ASSERT_TRUE(locks.note_backup(backup, target));
    EXPECT_EQ(platform::LockFile::take(path, taken), platform::LockFile::Probe::held);
    EXPECT_EQ(read_file(path), backup_note("~tarvoke-backup-x.pdf", "Report.pdf"));
    // The note of a backup that is gone again goes too: the file holds the backups there now.
    locks.forget_backup(backup, target);
    EXPECT_EQ(read_file(path), "");
    ASSERT_TRUE(locks.note_backup(backup, target));
    { const RunLocks::Hold ends = std::move(first).value(); }
    EXPECT_EQ(platform::LockFile::take(path, taken), platform::LockFile::Probe::held);
  }
  // No file of the run is left there: the lock is free, the file stays for the run's life.
  EXPECT_EQ(locks.open_locks(), 0u);
  EXPECT_EQ(platform::LockFile::take(path, taken), platform::LockFile::Probe::taken);
  // Another run that took it for a dead run's deletes it; the next hold makes it again, with
  // the note of the backup that stayed behind.
  taken->remove();
  {
    auto again = locks.hold_beside(target);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(platform::LockFile::take(path, taken), platform::LockFile::Probe::held);
    EXPECT_EQ(read_file(path), backup_note("~tarvoke-backup-x.pdf", "Report.pdf"));
  }
  locks.release_all();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(platform::LockFile::take(path, taken), platform::LockFile::Probe::missing);
}

TEST(DebrisRecovery, TwoSpellingsOfOneFolderShareItsLock) {
  testing_support::ScratchFolder scratch;
  fs::create_directory(scratch.path() / "real");
  fs::create_directory_symlink(scratch.path() / "real", scratch.path() / "spelled");
  RunLocks locks;
  {
    auto one = locks.hold_beside((scratch.path() / "real" / "a.pdf").string());
    ASSERT_TRUE(one) << one.error();
    auto two = locks.hold_beside((scratch.path() / "spelled" / "b.pdf").string());
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(locks.open_locks(), 1u);
  }
  locks.release_all();
  EXPECT_TRUE(fs::is_empty(scratch.path() / "real"));
}

TEST(DebrisRecovery, AFolderDeletedAndMadeAgainGetsALockFileAgain) {
  testing_support::ScratchFolder scratch;
  RunLocks locks;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Made anew under another name, often with the identity of the one deleted before it.
    const fs::path folder = scratch.path() / ("out" + std::to_string(round));
    fs::create_directory(folder);
    {
      auto held = locks.hold_beside((folder / "a.pdf").string());
      ASSERT_TRUE(held) << held.error();
      EXPECT_TRUE(fs::exists(lock_path_beside((folder / "a.pdf").string())));
    }
    fs::remove_all(folder);
  }
  locks.release_all();
}

TEST(DebrisRecovery, ThousandsOfFoldersNeedNoMoreDescriptorsThanFoldersInUse) {
  testing_support::ScratchFolder scratch;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 64;  // well below the folders written in, with the test's own descriptors
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  RunLocks locks;
  std::string failure;
  for (int i = 0; i < 300 && failure.empty(); ++i) {
    const fs::path folder = scratch.path() / std::to_string(i);
    fs::create_directory(folder);
    auto held = locks.hold_beside((folder / "a.pdf").string());
    if (!held) failure = held.error();
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(locks.open_locks(), 0u);
  locks.release_all();
  EXPECT_FALSE(fs::exists(scratch.path() / "299" / fs::path(lock_path_beside("a.pdf"))));
}

TEST(DebrisRecovery, ANoteNamingAnythingButAPdfOfItsFolderIsNotFollowed) {
  testing_support::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "out";
  fs::create_directories(folder);
  fs::create_directories(scratch.path() / "outside");
  const char* named[] = {"../outside/planted.txt", "../outside/planted.pdf", "/tmp/planted.pdf", "sub/x.pdf",
                         "x.txt", ".pdf", "~tarvoke-55.eeeeeeee.lock", "~tarvoke-55.eeeeeeee-9.pdf"};
  std::vector<std::pair<std::string, std::string>> notes;
  for (std::size_t i = 0; i < std::size(named); ++i) {
    const std::string backup = "~tarvoke-backup-55.eeeeeeee-" + std::to_string(i) + ".pdf";
    write_file(folder / backup, "forged");
    notes.emplace_back(backup, named[i]);
  }
  notes.emplace_back("~tarvoke-backup-55.eeeeeeee-99.pdf", "real.pdf");
  write_file(folder / "~tarvoke-backup-55.eeeeeeee-99.pdf", "old real");
  lock_of(folder, "55.eeeeeeee", notes, false);

  const RecoveredDebris recovered = recover_debris({folder.string() + "/"});

  std::set<std::string> refused;
  for (const auto& note : recovered.refused) refused.insert(note.named);
  EXPECT_EQ(refused, std::set<std::string>(std::begin(named), std::end(named)));
  for (std::size_t i = 0; i < std::size(named); ++i) {
    EXPECT_EQ(read_file(folder / ("~tarvoke-backup-55.eeeeeeee-" + std::to_string(i) + ".pdf")), "forged");
  }
  EXPECT_TRUE(fs::is_empty(scratch.path() / "outside"));
  EXPECT_FALSE(fs::exists("/tmp/planted.pdf"));
  ASSERT_EQ(recovered.restored.size(), 1u);  // a note of ours beside them is still followed
  EXPECT_EQ(read_file(folder / "real.pdf"), "old real");
}

TEST(DebrisRecovery, AHugeLockFileIsReadOnlyAsFarAsANoteOfOursReaches) {
  testing_support::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  lock_of(folder, "66.ffffffff", {{"~tarvoke-backup-66.ffffffff-1.pdf", "a.pdf"}}, false);
  write_file(folder / "~tarvoke-backup-66.ffffffff-1.pdf", "old a");
  // Sparse: 3 GiB that take no room on disk, and would take 3 GiB of memory read whole.
  fs::resize_file(folder / "~tarvoke-66.ffffffff.lock", std::uintmax_t{3} << 30);

  const RecoveredDebris recovered = recover_debris({folder.string() + "/"});

  ASSERT_EQ(recovered.restored.size(), 1u);
  EXPECT_EQ(read_file(folder / "a.pdf"), "old a");
  EXPECT_FALSE(fs::exists(folder / "~tarvoke-66.ffffffff.lock"));
}

TEST(RunFileNames, EveryFormIsToldAndNothingElse) {
  using Kind = RunFileName::Kind;
  const struct {
    const char* name;
    std::optional<RunFileName> parsed;
  } cases[] = {
      {"~tarvoke-4242.9f3a01c7-17.pdf", RunFileName{Kind::temporary, "4242.9f3a01c7", false}},
      {"~tarvoke-backup-4242.9f3a01c7-18.pdf", RunFileName{Kind::backup, "4242.9f3a01c7", false}},
      {"~tarvoke-4242.9f3a01c7.lock", RunFileName{Kind::lock, "4242.9f3a01c7", false}},
      {"~tarvoke-4242-17.pdf", RunFileName{Kind::temporary, "4242", true}},
      {"~tarvoke-backup-4242-18.pdf", RunFileName{Kind::backup, "4242", true}},
      {"~tarvoke-4242.lock", std::nullopt},
      {"~tarvoke-4242.9F3A01C7-17.pdf", std::nullopt},
      {"~tarvoke-4242.9f3a01-17.pdf", std::nullopt},
      {"~tarvoke-x-17.pdf", std::nullopt},
      {"~tarvoke-4242-17.PDF", std::nullopt},
      {"~tarvoke-4242-.pdf", std::nullopt},
      {"~tarvoke-backup-.pdf", std::nullopt},
      {"tarvoke-4242-17.pdf", std::nullopt},
      {"Report.pdf", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_run_file_name(c.name), c.parsed) << c.name;
  // This run's own names read back as its own.
  for (const auto& path : {temporary_path_for("/d/x.pdf"), backup_path_for("/d/x.pdf"), lock_path_beside("/d/x.pdf")}) {
    const auto parsed = parse_run_file_name(path.substr(3));
    ASSERT_TRUE(parsed) << path;
    EXPECT_EQ(parsed->token, run_token());
    EXPECT_FALSE(parsed->old_form);
  }
}

}  // namespace
}  // namespace tarvoke
