#include "platform/disk.h"

#include "common/format.h"

#include <system_error>
#include <utility>

namespace tarvoke::platform {

namespace {

// Owns the reader, so destroying the stream ends the enumeration and closes its handle.
class SystemDirectoryStream final : public DirectoryStream {
 public:
  explicit SystemDirectoryStream(DirectoryReader reader) : reader_(std::move(reader)) {}
  Expected<std::optional<DirectoryEntry>, SystemError> next() override { return reader_.next(); }

 private:
  DirectoryReader reader_;
};

}  // namespace

// Without the `platform::` qualifier the name would find this member first and call itself without
// end; the same holds for the forwarding methods below.
Expected<FileKind, SystemError> SystemDisk::own_kind(const NativeString& path) { return platform::own_kind(path); }

Expected<FileKind, SystemError> SystemDisk::target_kind(const NativeString& path) {
  return platform::target_kind(path);
}

Expected<NativeString, SystemError> SystemDisk::absolute_path(const NativeString& path) {
  return platform::absolute_path(path);
}

Expected<NativeString, SystemError> SystemDisk::final_path(const NativeString& path) {
  return platform::final_path(path);
}

Expected<FileIdentity, SystemError> SystemDisk::file_identity(const NativeString& path) {
  return platform::file_identity(path);
}

Expected<std::unique_ptr<DirectoryStream>, SystemError> SystemDisk::open_directory(const NativeString& folder) {
  auto reader = DirectoryReader::open(folder);
  if (!reader) return unexpected(std::move(reader).error());
  // The reader is moved because it cannot be copied: one owner closes the handle once.
  return std::unique_ptr<DirectoryStream>(std::make_unique<SystemDirectoryStream>(std::move(*reader)));
}

Expected<std::uint64_t, SystemError> SystemDisk::file_size(const NativeString& path) {
  return platform::file_size(path);
}

Expected<FileEnds, SystemError> SystemDisk::read_file_ends(const NativeString& path, std::size_t length) {
  return platform::read_file_ends(path, length);
}

Expected<Ok, SystemError> SystemDisk::rename_replacing(const NativeString& from, const NativeString& to) {
  return platform::rename_replacing(from, to);
}

Expected<Ok, SystemError> SystemDisk::delete_file(const NativeString& path) { return platform::delete_file(path); }

Expected<Ok, SystemError> SystemDisk::copy_permissions(const NativeString& from, const NativeString& to) {
  return platform::copy_permissions(from, to);
}

// Both systems' standard library already speaks their native path form, so these two are
// written once. Its error codes may come from the C library rather than the system, so the text
// is the library's own for that code.
SystemError library_error(const std::error_code& error) {
  // On Linux a missing file gives code 2 and the text "No such file or directory (os error 2)".
  return SystemError{static_cast<std::uint32_t>(error.value()),
                     format("{} (os error {})", error.message(), error.value())};
}

Expected<Ok, SystemError> SystemDisk::make_folders(const NativeString& folder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder), error);
  // The call's own result is false for a folder that already existed, so only `error` tells
  // failure.
  if (error) return unexpected(library_error(error));
  return Ok{};
}

Expected<std::filesystem::file_time_type, SystemError> SystemDisk::modified_time(const NativeString& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(std::filesystem::path(path), error);
  // After a failure `time` holds only the library's minimum value, so the error is tested first.
  if (error) return unexpected(library_error(error));
  return time;
}

Disk& system_disk() {
  // Built on the first call; the language makes that initialization safe between threads.
  static SystemDisk disk;
  return disk;
}

}  // namespace tarvoke::platform
