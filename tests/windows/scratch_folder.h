#pragma once
// A fresh folder under the temporary folder for one test, removed with everything in it at the
// end. Paths inside it may be longer than MAX_PATH.

#include <windows.h>

#include <string>
#include <string_view>

namespace tarvoke::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // The folder's absolute path, without a trailing separator.
  const std::wstring& path() const { return path_; }
  std::wstring operator/(std::wstring_view name) const { return path_ + L'\\' + std::wstring(name); }

 private:
  std::wstring path_;
};

// Test set-up through the plain API, with the verbatim prefix so that long paths work. Each
// fails the current test when the call fails.
void make_folder(const std::wstring& path);
void write_file(const std::wstring& path, std::string_view content);
std::string read_file(const std::wstring& path);
bool exists(const std::wstring& path);

// A wide text as UTF-8, for failure messages.
std::string printable(std::wstring_view text);

}  // namespace tarvoke::testing
