/*
 * Gives a test its own temporary folder and plain file helpers to fill and inspect it. The
 * constructor picks a name from the process id and a counter, clears that path and creates it; the
 * destructor deletes the tree. Paths are kept without the verbatim prefix, which is added just
 * before each file call.
 */
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/unicode.h"

namespace tarvoke::testing {

namespace {

// The prefix switches off path normalisation, so paths must be absolute and use backslashes.
std::wstring verbatim(const std::wstring& path) { return path.starts_with(L"\\\\?\\") ? path : L"\\\\?\\" + path; }

// Works depth first, because RemoveDirectoryW removes only empty folders. Errors are ignored, so a
// path that does not exist is fine.
void remove_tree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(verbatim(path + L"\\*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L'\\' + name;
      // DeleteFileW refuses read-only files, so the attributes are reset first.
      SetFileAttributesW(verbatim(child).c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        remove_tree(child);
      } else {
        DeleteFileW(verbatim(child).c_str());
      }
    } while (FindNextFileW(search, &data));
    // An open search handle would keep the folder from being removed.
    FindClose(search);
  }
  RemoveDirectoryW(verbatim(path).c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base(temp, length);
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  path_ = base + L"\\tarvoke-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
  // Process ids are reused, and CreateDirectoryW fails on a folder left by an earlier run.
  remove_tree(path_);
  make_folder(path_);
}

ScratchFolder::~ScratchFolder() { remove_tree(path_); }

void make_folder(const std::wstring& path) {
  ASSERT_TRUE(CreateDirectoryW(verbatim(path).c_str(), nullptr)) << "error " << GetLastError();
}

void write_file(const std::wstring& path, std::string_view content) {
  const HANDLE file = CreateFileW(verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  DWORD written = 0;
  const BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(ok);
  ASSERT_EQ(written, content.size());
}

std::string read_file(const std::wstring& path) {
  const HANDLE file = CreateFileW(verbatim(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A marker, so that a missing file differs from an empty one.
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return content;
}

std::string printable(std::wstring_view text) {
  return utf8_from_utf16(std::u16string(text.begin(), text.end()));
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(verbatim(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace tarvoke::testing
