/*
 * Creates a uniquely named directory under the system's temporary path on construction and deletes
 * it recursively on destruction.
 */
#pragma once
// A fresh temporary folder, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tarvoke::testing {

class TestFolder {
 public:
  TestFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarvoke-runtime-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer. On failure path_
    // stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TestFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder while the other object still uses it.
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tarvoke::testing
