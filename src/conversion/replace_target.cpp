#include "conversion/replace_target.h"

#include "common/format.h"
#include "conversion/file_names.h"
#include "conversion/run_locks.h"

namespace tarvoke {

namespace {

Unexpected<std::string> could_not_replace(const platform::NativeString& target, const std::string& cause) {
  return unexpected(format("could not replace {}: {}", platform::display_path(target), cause));
}

}  // namespace

Expected<Ok, std::string> replace_target(const platform::NativeString& temporary, const platform::NativeString& target,
                                         platform::Disk& disk) {
  // Any failure of the query, whatever its cause, counts as "no PDF there yet".
  const auto kind = disk.target_kind(target);
  if (!kind) {
    if (auto moved = disk.rename_replacing(temporary, target); !moved) {
      return could_not_replace(target, moved.error().text);
    }
    return Ok{};
  }
  // A folder (or a device, a FIFO) of the target's name is the user's, not an old PDF.
  if (*kind != platform::FileKind::regular) {
    return unexpected(format("{} exists and is not a file", platform::display_path(target)));
  }

  const platform::NativeString backup = backup_path_for(target);
  (void)disk.delete_file(backup);  // a stale file of that name; usually there is none
  // What a run that finds the backup after this one was killed needs to put it back. Without
  // the note the backup is still made: it is then only left where it is, as it always was.
  (void)run_locks().note_backup(backup, target);
  if (auto aside = disk.rename_replacing(target, backup); !aside) {
    run_locks().forget_backup(backup, target);
    return could_not_replace(target, aside.error().text);
  }

  auto moved_in = disk.rename_replacing(temporary, target);
  if (moved_in) {
    // The new PDF is complete and in place; permissions it could not take are no reason to
    // fail it.
    (void)disk.copy_permissions(backup, target);
    // If this fails, the old PDF stays under the backup name, and its note with it.
    if (disk.delete_file(backup)) run_locks().forget_backup(backup, target);
    return Ok{};
  }

  auto restored = disk.rename_replacing(backup, target);
  if (restored) {
    run_locks().forget_backup(backup, target);
    return could_not_replace(target, moved_in.error().text);
  }
  return could_not_replace(
      target, format("replacement failed: {}; restoring the previous PDF also failed: {}; previous PDF remains at {}",
                     moved_in.error().text, restored.error().text, platform::display_path(backup)));
}

}  // namespace tarvoke
