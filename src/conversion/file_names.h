#pragma once
// The names a conversion writes: the target PDF beside its source, and, beside the target, the
// temporary file the server exports to and the backup of a PDF being replaced. Temporary and
// backup names carry this process's identifier and a number from one program-wide counter, so
// no two of a run are equal, whichever worker draws them.

#include <cstdint>

#include "platform/native_string.h"

namespace tarvoke {

// The next number of the program-wide counter (the value before an atomic add of 1).
std::uint64_t draw_name_number();

// The source path with its extension replaced by "pdf", or ".pdf" appended when the file name
// has no extension (a leading dot does not start one).
platform::NativeString target_path_for(platform::NativeStringView source);

// "~tarvoke-{pid}-{n}.pdf" beside `target`, with a freshly drawn n.
platform::NativeString temporary_path_for(platform::NativeStringView target);

// "~tarvoke-backup-{pid}-{n}.pdf" beside `target`, with a freshly drawn n.
platform::NativeString backup_path_for(platform::NativeStringView target);

}  // namespace tarvoke
