#pragma once
// A small file a run keeps locked for its whole life in each folder it writes in, so that
// another run, on this machine or on another one sharing the folder, can tell whether the run
// that left files there is still going: it is when its lock cannot be taken. Linux: flock,
// which local file systems and NFS (as a lock of the whole file) both honour, and which the
// kernel frees when the process ends however it ends. Windows: the file open for writing by
// its run alone, which the system closes when the process ends.
//
// The file also holds the run's notes about its backups (which target each one belongs to),
// for the run that recovers what it left.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "platform/native_string.h"
#include "platform/system_error.h"

namespace tarvoke::platform {

class LockFile {
 public:
  // Makes the file (it must not exist yet) and locks it.
  static Expected<LockFile, SystemError> create(const NativeString& path);

  // Locks the file of a run that made it earlier and let its lock go meanwhile, making it
  // again where another run took it and deleted it. Waits while another run holds it, as it
  // does only for the moment it takes to look beside it.
  static Expected<LockFile, SystemError> reopen(const NativeString& path);

  // Takes the lock of an existing file without waiting.
  enum class Probe {
    taken,    // its run has ended: `taken` holds the lock now
    held,     // its run is still going
    missing,  // there is no such file
    failed,   // it could not be told (no rights, an error): treat the run as live
  };
  static Probe take(const NativeString& path, std::optional<LockFile>& taken);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  // Frees the lock; the file stays.
  ~LockFile();


  // Everything the file holds up to `at_most` bytes; empty when it cannot be read.
  std::string contents(std::size_t at_most) const;

  // Makes `record` the file's whole content; false when it could not be written whole.
  bool replace_contents(std::string_view record);

  // Deletes the file, the lock still held, then frees the lock.
  void remove();

 private:
  LockFile() = default;
  void close();

  NativeString path_;
  std::intptr_t native_ = -1;  // the descriptor (Linux) or the handle (Windows)
};

}  // namespace tarvoke::platform
