#pragma once
// What runs that ended without finishing (killed, cancelled past their grace, on a machine that
// went down) left beside the targets of this run: their temporary files are deleted; a backup
// left between the two renames of a replacement is moved back where its target is missing, and
// deleted where the new PDF got in; their lock files go last. A run has ended when the lock of
// its lock file can be taken, or when that file is gone (a run makes it before its first file
// there and deletes it only at its end). The files of a run still going, on this machine or on
// another writing the same folder, are never touched.
//
// A note of a lock file is followed only where it names a plain file name of the same folder, of
// the form targets have; anything else is not ours, and the backup it speaks of is left.
//
// Names of earlier versions carry only a process identifier, which proves nothing across
// machines: their temporaries are deleted only in a folder no other machine writes to and when
// no process of that identifier runs; their backups do not say whose PDF they hold and are left.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/disk.h"
#include "platform/native_string.h"

namespace tarvoke {

// A lock file's note naming, as the PDF a backup holds, what cannot be a PDF of its folder.
struct RefusedNote {
  platform::NativeString lock;
  platform::NativeString backup;
  platform::NativeString named;  // as the note has it

  bool operator==(const RefusedNote&) const = default;
};

struct RecoveredDebris {
  std::uint64_t temporaries = 0;      // deleted
  std::uint64_t superseded = 0;       // backups deleted: their new PDF was in place
  std::vector<std::pair<platform::NativeString, platform::NativeString>> restored;  // backup, target
  std::vector<RefusedNote> refused;  // each backup left where it is

  bool operator==(const RecoveredDebris&) const = default;
};

// `folders`: each once, as the targets' paths spell them. A folder that cannot be read is
// passed over.
RecoveredDebris recover_debris(const std::vector<platform::NativeString>& folders,
                               platform::Disk& disk = platform::system_disk());

}  // namespace tarvoke
