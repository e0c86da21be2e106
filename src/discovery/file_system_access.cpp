/*
 * Answers discovery's file questions from the running system by passing each one to the platform
 * layer and returning its result or error unchanged, with an open folder handed back as a stream
 * that the caller pulls entries from one at a time.
 */
#include "discovery/file_system_access.h"

#include <utility>

namespace tarvoke {

namespace {

using platform::NativeString;
using platform::SystemError;

class SystemDirectoryStream final : public DirectoryStream {
 public:
  explicit SystemDirectoryStream(platform::DirectoryReader reader) : reader_(std::move(reader)) {}
  Expected<std::optional<platform::DirectoryEntry>, SystemError> next() override { return reader_.next(); }

 private:
  platform::DirectoryReader reader_;
};

class SystemFileSystem final : public FileSystemAccess {
 public:
  Expected<platform::FileKind, SystemError> own_kind(const NativeString& path) override {
    return platform::own_kind(path);
  }
  Expected<platform::FileKind, SystemError> target_kind(const NativeString& path) override {
    return platform::target_kind(path);
  }
  Expected<NativeString, SystemError> absolute_path(const NativeString& path) override {
    return platform::absolute_path(path);
  }
  Expected<NativeString, SystemError> final_path(const NativeString& path) override {
    return platform::final_path(path);
  }
  Expected<std::unique_ptr<DirectoryStream>, SystemError> open_directory(const NativeString& folder) override {
    auto reader = platform::DirectoryReader::open(folder);
    if (!reader) return unexpected(std::move(reader).error());
    // The reader moves into the stream, so the listing lives as long as the returned pointer.
    return std::unique_ptr<DirectoryStream>(std::make_unique<SystemDirectoryStream>(std::move(*reader)));
  }
};

}  // namespace

FileSystemAccess& system_file_system() {
  // Built once, on the first call, even when threads race to it; it holds no fields, so callers
  // share no state through it.
  static SystemFileSystem system;
  return system;
}

}  // namespace tarvoke
