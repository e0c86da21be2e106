#pragma once
// The file-system questions discovery asks, behind an interface so that tests can stage what a
// real file system cannot be made to do on demand (an enumeration failing half-way, entries of
// unknown kind, a file vanishing between two questions).

#include <memory>
#include <optional>

#include "common/expected.h"
#include "platform/file_system.h"

namespace tarvoke {

class DirectoryStream {
 public:
  virtual ~DirectoryStream() = default;
  // The next entry, nothing at the end, or the error that ended the enumeration.
  virtual Expected<std::optional<platform::DirectoryEntry>, platform::SystemError> next() = 0;
};

class FileSystemAccess {
 public:
  virtual ~FileSystemAccess() = default;
  virtual Expected<platform::FileKind, platform::SystemError> own_kind(const platform::NativeString& path) = 0;
  virtual Expected<platform::FileKind, platform::SystemError> target_kind(const platform::NativeString& path) = 0;
  virtual Expected<platform::NativeString, platform::SystemError> absolute_path(
      const platform::NativeString& path) = 0;
  virtual Expected<platform::NativeString, platform::SystemError> final_path(const platform::NativeString& path) = 0;
  virtual Expected<std::unique_ptr<DirectoryStream>, platform::SystemError> open_directory(
      const platform::NativeString& folder) = 0;
};

// The running system's file system.
FileSystemAccess& system_file_system();

}  // namespace tarvoke
