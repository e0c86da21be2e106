#pragma once
// Puts a finished PDF at its target without ever losing the PDF already there: the old one is
// moved aside to a backup, the new one moved in, and only then is the backup deleted; when the
// move-in fails, the backup is moved back. Only renames within one folder are used, so the
// target is always the complete old file, briefly absent, or the complete new file.

#include <string>

#include "common/expected.h"
#include "platform/disk.h"
#include "platform/native_string.h"

namespace tarvoke {

// On failure, "could not replace {target}: {cause}", or "{target} exists and is not a file"
// when something other than a file (or a link to one) stands there: that is never moved.
// A replaced PDF keeps its permissions. Never deletes `temporary`; the caller does.
Expected<Ok, std::string> replace_target(const platform::NativeString& temporary, const platform::NativeString& target,
                                         platform::Disk& disk = platform::system_disk());

}  // namespace tarvoke
