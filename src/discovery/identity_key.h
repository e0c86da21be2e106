#pragma once
// When two listed paths are the same file.

#include <optional>

#include "platform/disk.h"
#include "platform/native_string.h"

namespace tarvoke {

// The final path of the file that `path` reaches, links followed, as the file system reports
// it for the opened file; `path` itself when that cannot be had. Never fails.
platform::NativeString identity_key(const platform::NativeString& path, platform::Disk& system = platform::system_disk());

// The identity key of the file at `path` when there is one; where there is none yet, its
// folder's identity key joined with its name: two paths with equal keys (after comparable_key)
// reach one file, whether it exists now or is made through either of them later.
platform::NativeString place_key(const platform::NativeString& path, platform::Disk& system = platform::system_disk());

// What a path names by file identity rather than by text, so that a hard link or a folder
// reached through a bind mount is caught too: the identity of the file there, or, where there
// is none yet, its folder's identity and its name. Nothing when neither can be had.
struct PlaceIdentity {
  platform::FileIdentity file;
  platform::NativeString name;  // empty for a file that exists; comparable_key form otherwise

  bool operator==(const PlaceIdentity&) const = default;
};
std::optional<PlaceIdentity> place_identity(const platform::NativeString& path,
                                            platform::Disk& system = platform::system_disk());

// A text equal for two keys exactly when this system takes them for the same path: the key
// itself on POSIX, where paths compare byte for byte; on Windows the component-wise form
// (drive letters in any case, either separator, `.` and empty components not counted).
platform::NativeString comparable_key(const platform::NativeString& key);

}  // namespace tarvoke
