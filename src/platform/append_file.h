#pragma once
// A file that several runs may add whole records to, as a report shared by the shards of one
// archive is. It is opened without waiting (a FIFO or a device named in its place never holds
// the run), refused unless it is a regular file, and each record goes out in one write at the
// file's end, so the records of two writers never mix or land over each other.
//
// Linux: a shared flock for the writer's life; the writer that finds none held begins the file
// anew, a later one adds to it. Windows: the file is opened for this writer alone; a second
// writer is refused (sharing violation), so it is told instead of erasing the first one's rows.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "platform/native_string.h"

namespace tarvoke::platform {

class AppendFile {
 public:
  // Whether the file was emptied on opening, or another writer had it open and its records
  // are kept, this writer's following them.
  enum class Start { anew, joined };

  // The error is the reason, for a warning: "it is not a regular file" or
  // "it cannot be created: {system text}".
  static Expected<AppendFile, std::string> open(const NativeString& path);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  Start start() const { return start_; }

  // One record, whole, at the end; false when it could not be written in full.
  bool append(std::string_view record);

 private:
  AppendFile() = default;
  void close();

  std::intptr_t native_ = -1;  // the descriptor (Linux) or the handle (Windows)
  Start start_ = Start::anew;
};

}  // namespace tarvoke::platform
