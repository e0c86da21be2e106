/*
 * Settles what ended runs left in the given folders: temporary files are deleted, and backups
 * either go back to their target's name or are deleted. Each folder is listed first and its files
 * grouped by the run token in their names; this run's own token is skipped. A run is touched once
 * its lock file shows it is over, or its process id for old-form names, and the notes in the lock
 * file pair each backup with its target. One RecoveredDebris gathers the results of all folders,
 * and a file that cannot be deleted or moved is simply not counted.
 */
#include "conversion/debris_recovery.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>

#include "conversion/file_names.h"
#include "conversion/run_locks.h"
#include "platform/file_system.h"
#include "platform/lock_file.h"
#include "platform/process.h"

namespace tarvoke {

namespace {

// The files of one run found in one folder.
struct RunFiles {
  std::vector<platform::NativeString> temporaries;  // names
  std::vector<platform::NativeString> backups;      // names
  // The token is then a process id in decimal, and no lock file is consulted.
  bool old_form = false;
};

platform::NativeString native_name(const std::string& utf8) { return platform::native_from_utf8(utf8); }

platform::NativeString join_entry_path(const platform::NativeString& folder, const platform::NativeString& name) {
  // A separator is added unless the folder is empty or already ends in one: "out" and "out/" both
  // give "out/name".
  platform::NativeString path = folder;
#ifdef _WIN32
  if (platform::file_name_start(path) != path.size()) path += L'\\';
#else
  if (platform::file_name_start(path) != path.size()) path += '/';
#endif
  path += name;
  return path;
}

// backup name -> target name, from the notes in a lock file.
std::map<platform::NativeString, platform::NativeString> backup_targets(const std::string& notes) {
  // Each note is two NUL-terminated names, backup then target. "b1\0a.pdf\0b2\0c.p" gives b1 ->
  // a.pdf and drops b2, whose target has no end. A backup noted twice keeps its later target.
  std::map<platform::NativeString, platform::NativeString> targets;
  std::size_t at = 0;
  for (;;) {
    const auto backup_end = notes.find('\0', at);
    if (backup_end == std::string::npos) break;
    const auto target_end = notes.find('\0', backup_end + 1);
    if (target_end == std::string::npos) break;  // a note cut short
    targets[native_name(notes.substr(at, backup_end - at))] =
        native_name(notes.substr(backup_end + 1, target_end - backup_end - 1));
    at = target_end + 1;
  }
  return targets;
}

bool old_run_ended(const platform::NativeString& folder, const std::string& pid_text) {
  platform::ProcessId pid = 0;
  const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  // The whole token must be a number in range; "12x" or an empty token counts as a run still
  // going, so its files stay.
  if (error != std::errc() || end != pid_text.data() + pid_text.size()) return false;
  // A process id means something on its own machine only: where others write too, its absence here
  // proves nothing.
  return platform::only_this_machine_writes(folder) && platform::process_is_gone(pid);
}

void delete_temporaries(const platform::NativeString& folder, const RunFiles& files, platform::Disk& disk,
                        RecoveredDebris& recovered) {
  for (const auto& name : files.temporaries) {
    if (disk.delete_file(join_entry_path(folder, name))) ++recovered.temporaries;
  }
}

void recover_run(const platform::NativeString& folder, const std::string& token, const RunFiles& files,
                 platform::Disk& disk, RecoveredDebris& recovered) {
  if (files.old_form) {
    if (old_run_ended(folder, token)) delete_temporaries(folder, files, disk, recovered);
    return;
  }
  const platform::NativeString lock_path = join_entry_path(folder, native_name("~tarvoke-" + token + ".lock"));
  std::optional<platform::LockFile> lock;
  const auto probe = platform::LockFile::take(lock_path, lock);
  // Held means the run is still going, and a failed probe proves nothing, so both leave
  // everything. Past this point the lock may still be empty: there are then no notes, backups
  // stay, and temporaries go.
  if (probe == platform::LockFile::Probe::held || probe == platform::LockFile::Probe::failed) return;

  // Read no further than a file of ours can hold: anything can stand in a lock file's place.
  const auto targets = lock ? backup_targets(lock->contents(lock_notes_limit))
                            : std::map<platform::NativeString, platform::NativeString>();
  for (const auto& name : files.backups) {
    const auto target_name = targets.find(name);
    if (target_name == targets.end()) continue;  // whose PDF it holds is not known: left
    const platform::NativeString backup = join_entry_path(folder, name);
    if (!is_target_name(target_name->second)) {
      // Not a note of ours: a run notes only the name of a PDF of the same folder. Followed,
      // it would move a file wherever the note points.
      recovered.refused.push_back(RefusedNote{lock_path, backup, target_name->second});
      continue;
    }
    const platform::NativeString target = join_entry_path(folder, target_name->second);
    // Something already stands under the target's name, so the backup is no longer needed;
    // otherwise the backup is moved back there.
    if (disk.own_kind(target)) {
      if (disk.delete_file(backup)) ++recovered.superseded;
    } else if (disk.rename_replacing(backup, target)) {
      recovered.restored.emplace_back(backup, target);
    }
  }
  delete_temporaries(folder, files, disk, recovered);
  // Last, so that a recovery cut off earlier leaves the notes for the next one.
  if (lock) lock->remove();
}

void recover_folder(const platform::NativeString& folder, platform::Disk& disk, RecoveredDebris& recovered) {
  auto stream = disk.open_directory(folder);
  if (!stream) return;
  std::map<std::string, RunFiles> runs;  // by token
  for (;;) {
    auto entry = (*stream)->next();
    // A read error ends the listing as its end does; the runs found so far are still handled.
    if (!entry || !*entry) break;
    const auto name = parse_run_file_name((*entry)->name);
    if (!name || name->token == run_token()) continue;
    // A name that is neither temporary nor backup makes an entry too, so a run with nothing else
    // left still reaches recover_run.
    RunFiles& files = runs[name->token];
    files.old_form = name->old_form;
    if (name->kind == RunFileName::Kind::temporary) files.temporaries.push_back(std::move((*entry)->name));
    if (name->kind == RunFileName::Kind::backup) files.backups.push_back(std::move((*entry)->name));
  }
  // Deleting and renaming wait until the listing is finished, so they cannot disturb it.
  for (const auto& [token, files] : runs) recover_run(folder, token, files, disk, recovered);
}

}  // namespace

RecoveredDebris recover_debris(const std::vector<platform::NativeString>& folders, platform::Disk& disk) {
  RecoveredDebris recovered;
  for (const auto& folder : folders) recover_folder(folder, disk, recovered);
  return recovered;
}

}  // namespace tarvoke
