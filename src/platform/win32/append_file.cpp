#include "platform/append_file.h"

#include <windows.h>

#include <utility>

#include "common/format.h"
#include "platform/system_error.h"
#include "platform/win32/long_path.h"

namespace tarvoke::platform {

Expected<AppendFile, std::string> AppendFile::open(const NativeString& path) {
  // Shared for reading only: a second run's open fails with a sharing violation and warns,
  // instead of emptying the rows this one wrote. A folder cannot be opened without
  // FILE_FLAG_BACKUP_SEMANTICS, and a pipe or a device is told by its type.
  HANDLE handle = CreateFileW(win32::long_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return unexpected(format("it cannot be created: {}", last_system_error().text));
  AppendFile file;
  file.native_ = reinterpret_cast<std::intptr_t>(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) return unexpected(std::string("it is not a regular file"));
  if (!SetEndOfFile(handle)) return unexpected(format("it cannot be emptied: {}", last_system_error().text));
  file.start_ = Start::anew;
  return file;
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : native_(std::exchange(other.native_, -1)), start_(other.start_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    native_ = std::exchange(other.native_, -1);
    start_ = other.start_;
  }
  return *this;
}

AppendFile::~AppendFile() { close(); }

void AppendFile::close() {
  if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
  native_ = -1;
}

bool AppendFile::append(std::string_view record) {
  // This writer alone has the file open for writing, so its position is the end.
  while (!record.empty()) {
    DWORD written = 0;
    const DWORD chunk = record.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(record.size());
    if (!WriteFile(reinterpret_cast<HANDLE>(native_), record.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    record.remove_prefix(written);
  }
  return true;
}

}  // namespace tarvoke::platform
