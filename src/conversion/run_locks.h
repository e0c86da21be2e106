#pragma once
// The lock files of this run, one in each folder where it writes a temporary file or a backup.
// The file is made before the run's first file there and deleted at the run's end; its lock is
// held only while the run has a file there (a conversion in that folder is under way), so that
// no other run takes those files for a dead run's debris, and so that a run over thousands of
// folders holds one descriptor per folder it is writing in now, not per folder it has written
// in. While it holds the lock the file notes which target each of the run's backups there
// belongs to. One set for the whole process, shared by every worker.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "platform/file_system.h"
#include "platform/lock_file.h"
#include "platform/native_string.h"

namespace tarvoke {

// A file name is at most 255 bytes on POSIX and 255 UTF-16 units on Windows (765 bytes of
// UTF-8); a lock file holds at most this many notes of backups at once.
inline constexpr std::size_t longest_note_name = 1024;
inline constexpr std::size_t most_backup_notes = 64;
// The most a lock file of ours can hold: what recovery reads of one, whatever its size.
inline constexpr std::size_t lock_notes_limit = most_backup_notes * 2 * (longest_note_name + 1);

class RunLocks {
 public:
  // The folder key: its identity where it can be had, so that two spellings of one folder (a
  // bind mount, a link) share one lock file; its path otherwise.
  using FolderKey = std::pair<platform::FileIdentity, platform::NativeString>;

  // A claim on the lock of one folder; the lock is freed when the folder's last claim ends.
  class Hold {
   public:
    Hold(Hold&& other) noexcept : locks_(std::exchange(other.locks_, nullptr)), key_(std::move(other.key_)) {}
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    ~Hold();

   private:
    friend class RunLocks;
    Hold(RunLocks* locks, FolderKey key) : locks_(locks), key_(std::move(key)) {}
    RunLocks* locks_;
    FolderKey key_;
  };

  // The lock in the folder of `target`, made the first time and taken again after its last
  // hold ended; the error's text when it cannot be had there.
  Expected<Hold, std::string> hold_beside(const platform::NativeString& target);

  // Notes, before a PDF is moved aside, that `backup` will hold the old PDF of `target` (two
  // paths in one folder, whose lock is held). False when the note could not be written.
  bool note_backup(const platform::NativeString& backup, const platform::NativeString& target);

  // Takes the note of a backup that is gone again (deleted, or put back).
  void forget_backup(const platform::NativeString& backup, const platform::NativeString& target);

  // Deletes every lock file this run made and frees its locks: the run's end.
  void release_all();

  // How many lock files this run holds open now.
  std::size_t open_locks();

 private:
  struct Folder {
    platform::NativeString lock_path;
    std::optional<platform::LockFile> file;  // open and locked while `holds` > 0
    bool made = false;
    std::size_t holds = 0;
    std::vector<std::string> notes;  // of this run's backups there now, each whole
  };

  void leave(const FolderKey& key);
  // Under mutex_: the file's content made its notes; false when it could not be written.
  static bool write_notes(Folder& folder);

  std::mutex mutex_;
  std::map<FolderKey, Folder> folders_;
};

// The process's set.
RunLocks& run_locks();

// How a backup note is written: the backup's name and the target's name, each ended by a NUL,
// which no file name holds.
std::string backup_note(platform::NativeStringView backup_name, platform::NativeStringView target_name);

}  // namespace tarvoke
