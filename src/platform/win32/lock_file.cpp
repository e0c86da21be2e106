#include "platform/lock_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/win32/long_path.h"

namespace tarvoke::platform {

namespace {

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

// CREATE_NEW fails when the file exists, so of two processes racing for one path only one
// succeeds.
Expected<LockFile, SystemError> LockFile::create(const NativeString& path) {
  // Others may read it and delete it, never open it for writing: that is what "held" means.
  HANDLE handle = CreateFileW(win32::long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return unexpected(last_system_error());
  LockFile file;
  file.native_ = reinterpret_cast<std::intptr_t>(handle);
  file.path_ = path;
  return file;
}

Expected<LockFile, SystemError> LockFile::reopen(const NativeString& path) {
  // Another run that is looking beside it holds it open for a moment, and a file deleted while
  // open stays in the way until its last handle closes: both pass.
  constexpr int attempts = 500;
  constexpr DWORD pause_ms = 10;
  for (int attempt = 1;; ++attempt) {
    HANDLE handle = CreateFileW(win32::long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      LockFile file;
      file.native_ = reinterpret_cast<std::intptr_t>(handle);
      file.path_ = path;
      return file;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == attempts) {
      return unexpected(system_error(error));
    }
    Sleep(pause_ms);
  }
}

LockFile::Probe LockFile::take(const NativeString& path, std::optional<LockFile>& taken) {
  // Lets go of a lock the caller still has here, which would otherwise make the same path look
  // held.
  taken.reset();
  HANDLE handle = CreateFileW(win32::long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Probe::missing;
    // The system closes a dead process's handles, so a file it left behind can be taken and is not
    // reported as held.
    return error == ERROR_SHARING_VIOLATION ? Probe::held : Probe::failed;
  }
  LockFile file;
  file.native_ = reinterpret_cast<std::intptr_t>(handle);
  file.path_ = path;
  taken.emplace(std::move(file));
  return Probe::taken;
}

LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  // Without this test, self-assignment would close the handle it is about to keep.
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    native_ = std::exchange(other.native_, -1);
  }
  return *this;
}

LockFile::~LockFile() { close(); }

void LockFile::close() {
  // -1 is INVALID_HANDLE_VALUE; resetting to it lets the destructor run after remove() without a
  // second close.
  if (native_ != -1) CloseHandle(handle_of(native_));
  native_ = -1;
}

std::string LockFile::contents(std::size_t at_most) const {
  std::string bytes;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle_of(native_), start, nullptr, FILE_BEGIN)) return bytes;
  char buffer[4096];
  while (bytes.size() < at_most) {
    const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, at_most - bytes.size()));
    DWORD got = 0;
    if (!ReadFile(handle_of(native_), buffer, wanted, &got, nullptr) || got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

bool LockFile::replace_contents(std::string_view record) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle_of(native_), start, nullptr, FILE_BEGIN)) return false;
  while (!record.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle_of(native_), record.data(), static_cast<DWORD>(record.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    record.remove_prefix(written);
  }
  return SetEndOfFile(handle_of(native_)) != 0;
}

void LockFile::remove() {
  // Every handle on it allows deletion, so it goes as the last one closes.
  if (native_ != -1) DeleteFileW(win32::long_path(path_).c_str());
  // Closing comes last: otherwise another process could take the file in between and lose it to
  // this delete.
  close();
}

}  // namespace tarvoke::platform
