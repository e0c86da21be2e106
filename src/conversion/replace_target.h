#pragma once
// Puts a finished PDF at its target without ever losing the PDF already there: the old one is
// moved aside to a backup, the new one moved in, and only then is the backup deleted; when the
// move-in fails, the backup is moved back. Only renames within one folder are used, so the
// target is always the complete old file, briefly absent, or the complete new file.

#include <string>

#include <cstdint>

#include "common/expected.h"
#include "platform/native_string.h"
#include "platform/system_error.h"

namespace tarvoke {

// The three file operations a replacement uses; tests put failing ones in place of the real.
class ReplacementDisk {
 public:
  virtual ~ReplacementDisk() = default;
  virtual Expected<std::uint64_t, platform::SystemError> file_size(const platform::NativeString& path) = 0;
  virtual Expected<Ok, platform::SystemError> rename_replacing(const platform::NativeString& from,
                                                              const platform::NativeString& to) = 0;
  virtual Expected<Ok, platform::SystemError> delete_file(const platform::NativeString& path) = 0;
};

// The file system itself.
ReplacementDisk& real_disk();

// On failure, "could not replace {target}: {cause}". Never deletes `temporary`; the caller does.
Expected<Ok, std::string> replace_target(const platform::NativeString& temporary, const platform::NativeString& target,
                                         ReplacementDisk& disk = real_disk());

}  // namespace tarvoke
