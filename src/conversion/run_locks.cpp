/*
 * Keeps one entry per folder with a count of its holds: the first hold opens the lock file and the
 * last one to end closes it. A hold must exist before note_backup is called for its folder, since
 * a note is refused while the file is not open. Notes are kept in memory and written out whole, so
 * they can be put back into a lock file that had to be made again. One mutex guards the map and
 * its entries, and release_all empties it.
 */
#include "conversion/run_locks.h"

#include <algorithm>

#include "common/format.h"
#include "conversion/file_names.h"

namespace tarvoke {

namespace {

platform::NativeStringView file_name(const platform::NativeString& path) {
  return platform::NativeStringView(path).substr(platform::file_name_start(path));
}

std::string note_text(platform::NativeStringView name) {
#ifdef _WIN32
  // Names are noted in UTF-8 here; elsewhere their bytes are kept as they are, valid UTF-8 or not.
  return platform::utf8_from_native(name);
#else
  return std::string(name);
#endif
}

// Fills one half of the key and leaves the other at its default, so a folder known by identity and
// one known by path stay apart. A target without a folder part is looked up as ".".
RunLocks::FolderKey folder_key(const platform::NativeString& lock_path) {
  const platform::NativeString folder = lock_path.substr(0, platform::file_name_start(lock_path));
  if (auto identity = platform::file_identity(folder.empty() ? platform::NativeString(TARVOKE_NATIVE(".")) : folder)) {
    return {*identity, {}};
  }
  return {platform::FileIdentity{}, folder};
}

}  // namespace

std::string backup_note(platform::NativeStringView backup_name, platform::NativeStringView target_name) {
  std::string note = note_text(backup_name);
  // Appended as a character: as a string literal, "\0" would count as empty and add nothing.
  note += '\0';
  note += note_text(target_name);
  note += '\0';
  return note;
}

RunLocks::Hold::~Hold() {
  // A moved-from Hold has a null pointer here, so each claim is counted down once.
  if (locks_ != nullptr) locks_->leave(key_);
}

bool RunLocks::write_notes(Folder& folder) {
  std::string all;
  for (const auto& note : folder.notes) all += note;
  return folder.file->replace_contents(all);
}

Expected<RunLocks::Hold, std::string> RunLocks::hold_beside(const platform::NativeString& target) {
  platform::NativeString path = lock_path_beside(target);
  FolderKey key = folder_key(path);
  std::lock_guard lock(mutex_);
  Folder& folder = folders_[key];
  if (folder.holds == 0) {
    // Made once; taken again later, where it may meanwhile have been deleted by a run that
    // found it free. Through the spelling at hand: an earlier one may lead nowhere now, and
    // a folder deleted since may have left its identity to a new one.
    auto opened = folder.made ? platform::LockFile::reopen(path) : platform::LockFile::create(path);
    if (!opened) {
      const std::string shown = platform::display_path(path);
      // Drops the entry just added for this call. One made earlier stays, since its path and notes
      // are still needed.
      if (!folder.made) folders_.erase(key);
      return unexpected(format("cannot make the run's lock file {}: {}", shown, opened.error().text));
    }
    folder.lock_path = std::move(path);
    folder.made = true;
    folder.file.emplace(std::move(opened).value());
    // A file made again has lost the notes of backups that stayed behind.
    if (!folder.notes.empty()) (void)write_notes(folder);
  }
  // Counted only once the file is open, so after a failure the next call tries to open it again.
  ++folder.holds;
  return Hold(this, std::move(key));
}

void RunLocks::leave(const FolderKey& key) {
  std::lock_guard lock(mutex_);
  const auto found = folders_.find(key);
  if (found == folders_.end() || found->second.holds == 0) return;  // released at the run's end
  // With two holds, the first to end leaves 1 and the lock stays; the second closes the file. The
  // entry remains, so release_all can still delete the file by its path.
  if (--found->second.holds == 0) found->second.file.reset();
}

bool RunLocks::note_backup(const platform::NativeString& backup, const platform::NativeString& target) {
  const FolderKey key = folder_key(lock_path_beside(target));
  std::lock_guard lock(mutex_);
  const auto found = folders_.find(key);
  if (found == folders_.end() || !found->second.file) return false;
  Folder& folder = found->second;
  const platform::NativeStringView backup_name = file_name(backup);
  const platform::NativeStringView target_name = file_name(target);
  // Lengths are measured on the text as written, not in native units. With the NULs, these limits
  // keep the file within 64 * 2 * 1025 = 131200 bytes, the most that recovery reads.
  if (folder.notes.size() >= most_backup_notes || note_text(backup_name).size() > longest_note_name ||
      note_text(target_name).size() > longest_note_name) {
    return false;
  }
  // Stays in memory even if the write fails, so the next write includes it and forget_backup can
  // find it.
  folder.notes.push_back(backup_note(backup_name, target_name));
  return write_notes(folder);
}

void RunLocks::forget_backup(const platform::NativeString& backup, const platform::NativeString& target) {
  const FolderKey key = folder_key(lock_path_beside(target));
  const std::string note = backup_note(file_name(backup), file_name(target));
  std::lock_guard lock(mutex_);
  const auto found = folders_.find(key);
  if (found == folders_.end()) return;
  Folder& folder = found->second;
  const auto at = std::find(folder.notes.begin(), folder.notes.end(), note);
  // A note refused at the limits was never stored, and forgetting it changes nothing.
  if (at == folder.notes.end()) return;
  folder.notes.erase(at);
  if (folder.file) (void)write_notes(folder);
}

void RunLocks::release_all() {
  std::lock_guard lock(mutex_);
  for (auto& [key, folder] : folders_) {
    if (folder.file) {
      folder.file->remove();
    } else if (folder.made) {
      (void)platform::delete_file(folder.lock_path);
    }
  }
  folders_.clear();
}

std::size_t RunLocks::open_locks() {
  std::lock_guard lock(mutex_);
  // Counts open files rather than entries, since a folder without holds keeps its entry.
  return static_cast<std::size_t>(
      std::count_if(folders_.begin(), folders_.end(), [](const auto& entry) { return entry.second.file.has_value(); }));
}

RunLocks& run_locks() {
  // Never destroyed: a worker left behind may still convert while the process ends.
  static RunLocks& locks = *new RunLocks;
  return locks;
}

}  // namespace tarvoke
