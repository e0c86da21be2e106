#include "platform/disk.h"

#include <utility>

namespace tarvoke::platform {

namespace {

class SystemDirectoryStream final : public DirectoryStream {
 public:
  explicit SystemDirectoryStream(DirectoryReader reader) : reader_(std::move(reader)) {}
  Expected<std::optional<DirectoryEntry>, SystemError> next() override { return reader_.next(); }

 private:
  DirectoryReader reader_;
};

}  // namespace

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

Expected<std::unique_ptr<DirectoryStream>, SystemError> SystemDisk::open_directory(const NativeString& folder) {
  auto reader = DirectoryReader::open(folder);
  if (!reader) return unexpected(std::move(reader).error());
  return std::unique_ptr<DirectoryStream>(std::make_unique<SystemDirectoryStream>(std::move(*reader)));
}

Expected<std::uint64_t, SystemError> SystemDisk::file_size(const NativeString& path) {
  return platform::file_size(path);
}

Expected<Ok, SystemError> SystemDisk::rename_replacing(const NativeString& from, const NativeString& to) {
  return platform::rename_replacing(from, to);
}

Expected<Ok, SystemError> SystemDisk::delete_file(const NativeString& path) { return platform::delete_file(path); }

Expected<Ok, SystemError> SystemDisk::copy_permissions(const NativeString& from, const NativeString& to) {
  return platform::copy_permissions(from, to);
}

Disk& system_disk() {
  static SystemDisk disk;
  return disk;
}

}  // namespace tarvoke::platform
