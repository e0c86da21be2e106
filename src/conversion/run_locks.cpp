/*
 * Keeps the run's open lock files in a map under one mutex. Holding a lock and noting a backup
 * both go through held_beside, which makes the file on first use, so a note can also be the first
 * use. The notes are read back by backup_targets in debris recovery, which relies on the layout
 * backup_note writes.
 */
#include "conversion/run_locks.h"

#include "common/format.h"
#include "conversion/file_names.h"
#include "platform/file_system.h"

namespace tarvoke {

namespace {

platform::NativeStringView file_name(const platform::NativeString& path) {
  return platform::NativeStringView(path).substr(platform::file_name_start(path));
}

std::string note_text(platform::NativeStringView name) {
#ifdef _WIN32
  return platform::utf8_from_native(name);
#else
  return std::string(name);
#endif
}

}  // namespace

std::string backup_note(platform::NativeStringView backup_name, platform::NativeStringView target_name) {
  std::string note = note_text(backup_name);
  note += '\0';
  note += note_text(target_name);
  note += '\0';
  return note;
}

// The pointer stays good when other entries are added, but release_all destroys the files, so use
// it only while mutex_ is held. A failed creation is not stored, and the next call tries again.
Expected<platform::LockFile*, std::string> RunLocks::held_beside(const platform::NativeString& target) {
  platform::NativeString path = lock_path_beside(target);
  if (auto found = held_.find(path); found != held_.end()) return &found->second;
  auto made = platform::LockFile::create(path);
  if (!made) {
    return unexpected(format("cannot make the run's lock file {}: {}", platform::display_path(path), made.error().text));
  }
  return &held_.emplace(std::move(path), std::move(made).value()).first->second;
}

Expected<Ok, std::string> RunLocks::hold_beside(const platform::NativeString& target) {
  std::lock_guard lock(mutex_);
  auto held = held_beside(target);
  if (!held) return unexpected(std::move(held).error());
  return Ok{};
}

bool RunLocks::note_backup(const platform::NativeString& backup, const platform::NativeString& target) {
  std::lock_guard lock(mutex_);
  auto held = held_beside(target);
  // Only the names are noted; recovery joins them to the folder path it was given itself.
  return held && (*held)->append(backup_note(file_name(backup), file_name(target)));
}

void RunLocks::release_all() {
  std::lock_guard lock(mutex_);
  for (auto& [path, file] : held_) file.remove();
  held_.clear();
}

RunLocks& run_locks() {
  // Never destroyed: a worker left behind may still convert while the process ends.
  static RunLocks& locks = *new RunLocks;
  return locks;
}

}  // namespace tarvoke
