#pragma once
// The names a conversion writes: the target PDF beside its source, and, beside the target, the
// temporary file the server exports to, the backup of a PDF being replaced and the run's lock
// file. Temporary and backup names carry the run's token and a number from one program-wide
// counter, so no two of a run are equal, whichever worker draws them, and no two runs share
// one, on one machine or on several writing one shared folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native_string.h"

namespace tarvoke {

// The next number of the program-wide counter (the value before an atomic add of 1).
std::uint64_t draw_name_number();

// The source path with its extension replaced by "pdf", or ".pdf" appended when the file name
// has no extension (a leading dot does not start one).
platform::NativeString target_path_for(platform::NativeStringView source);

// This run's token: the process identifier, a dot and eight random hexadecimal digits
// ("4242.9f3a01c7"). The identifier alone repeats across machines and, in time, on one.
const std::string& run_token();

// "~tarvoke-{token}-{n}.pdf" beside `target`, with a freshly drawn n.
platform::NativeString temporary_path_for(platform::NativeStringView target);

// "~tarvoke-backup-{token}-{n}.pdf" beside `target`, with a freshly drawn n.
platform::NativeString backup_path_for(platform::NativeStringView target);

// Whether `name` can be the name of a target in its folder: one plain component (no separator,
// not "." or ".."), ending as target_path_for ends names, and none of this program's own.
bool is_target_name(platform::NativeStringView name);

// "~tarvoke-{token}.lock" beside `target` (in `folder` + a separator, for a folder).
platform::NativeString lock_path_beside(platform::NativeStringView target);

// A name of the forms above, as found in a target's folder, or of the forms of earlier
// versions, "~tarvoke-{pid}-{n}.pdf" and "~tarvoke-backup-{pid}-{n}.pdf", whose token is
// the process identifier alone.
struct RunFileName {
  enum class Kind { temporary, backup, lock };
  Kind kind;
  std::string token;
  bool old_form = false;

  bool operator==(const RunFileName&) const = default;
};
std::optional<RunFileName> parse_run_file_name(platform::NativeStringView name);

}  // namespace tarvoke
