#pragma once
// Every question the core asks of the file system and every change it makes there, behind one
// interface, as ninja's DiskInterface: the system's own implementation calls the functions of
// file_system.h, and tests put in its place a disk that stages what a real one cannot be made
// to do on demand (an enumeration failing half-way, a rename refused, a file vanishing between
// two questions). A test disk derives from SystemDisk and overrides only what it stages.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "common/expected.h"
#include "platform/file_system.h"

namespace tarvoke::platform {

class DirectoryStream {
 public:
  virtual ~DirectoryStream() = default;
  // The next entry, nothing at the end, or the error that ended the enumeration.
  virtual Expected<std::optional<DirectoryEntry>, SystemError> next() = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;
  virtual Expected<FileKind, SystemError> own_kind(const NativeString& path) = 0;
  virtual Expected<FileKind, SystemError> target_kind(const NativeString& path) = 0;
  virtual Expected<NativeString, SystemError> absolute_path(const NativeString& path) = 0;
  virtual Expected<NativeString, SystemError> final_path(const NativeString& path) = 0;
  virtual Expected<FileIdentity, SystemError> file_identity(const NativeString& path) = 0;
  virtual Expected<std::unique_ptr<DirectoryStream>, SystemError> open_directory(const NativeString& folder) = 0;
  virtual Expected<std::uint64_t, SystemError> file_size(const NativeString& path) = 0;
  virtual Expected<FileEnds, SystemError> read_file_ends(const NativeString& path, std::size_t length) = 0;
  virtual Expected<Ok, SystemError> rename_replacing(const NativeString& from, const NativeString& to) = 0;
  virtual Expected<Ok, SystemError> delete_file(const NativeString& path) = 0;
  virtual Expected<Ok, SystemError> copy_permissions(const NativeString& from, const NativeString& to) = 0;
  // The folder and every missing folder above it; one that exists already is no error.
  virtual Expected<Ok, SystemError> make_folders(const NativeString& folder) = 0;
  // When the file (links followed) was last written.
  virtual Expected<std::filesystem::file_time_type, SystemError> modified_time(const NativeString& path) = 0;
};

class SystemDisk : public Disk {
 public:
  Expected<FileKind, SystemError> own_kind(const NativeString& path) override;
  Expected<FileKind, SystemError> target_kind(const NativeString& path) override;
  Expected<NativeString, SystemError> absolute_path(const NativeString& path) override;
  Expected<NativeString, SystemError> final_path(const NativeString& path) override;
  Expected<FileIdentity, SystemError> file_identity(const NativeString& path) override;
  Expected<std::unique_ptr<DirectoryStream>, SystemError> open_directory(const NativeString& folder) override;
  Expected<std::uint64_t, SystemError> file_size(const NativeString& path) override;
  Expected<FileEnds, SystemError> read_file_ends(const NativeString& path, std::size_t length) override;
  Expected<Ok, SystemError> rename_replacing(const NativeString& from, const NativeString& to) override;
  Expected<Ok, SystemError> delete_file(const NativeString& path) override;
  Expected<Ok, SystemError> copy_permissions(const NativeString& from, const NativeString& to) override;
  Expected<Ok, SystemError> make_folders(const NativeString& folder) override;
  Expected<std::filesystem::file_time_type, SystemError> modified_time(const NativeString& path) override;
};

// The running system's disk, shared by every thread (it holds no state).
Disk& system_disk();

}  // namespace tarvoke::platform
