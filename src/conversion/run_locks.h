#pragma once
// The lock files this run holds, one in each folder where it writes a temporary file or a
// backup, made before the first of them and held until the run ends, so that no other run
// takes this run's files there for a dead run's debris. Beside the lock, the file notes which
// target each backup belongs to. One set for the whole process, shared by every worker.

#include <map>
#include <mutex>
#include <string>

#include "common/expected.h"
#include "platform/lock_file.h"
#include "platform/native_string.h"

namespace tarvoke {

class RunLocks {
 public:
  // The lock in the folder of `target`, made and taken the first time; the error's text when
  // it cannot be made there.
  Expected<Ok, std::string> hold_beside(const platform::NativeString& target);

  // Notes, before a PDF is moved aside, that `backup` will hold the old PDF of `target` (two
  // paths in one folder). False when the note could not be written.
  bool note_backup(const platform::NativeString& backup, const platform::NativeString& target);

  // Deletes every lock file this run made and frees its locks: the run's end.
  void release_all();

 private:
  // Under mutex_.
  Expected<platform::LockFile*, std::string> held_beside(const platform::NativeString& target);

  std::mutex mutex_;
  std::map<platform::NativeString, platform::LockFile> held_;  // by lock file path
};

// The process's set.
RunLocks& run_locks();

// How a backup note is written: the backup's name and the target's name, each ended by a NUL,
// which no file name holds.
std::string backup_note(platform::NativeStringView backup_name, platform::NativeStringView target_name);

}  // namespace tarvoke
