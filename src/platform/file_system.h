#pragma once
// The file system in the core's own terms. Errors are values carrying the OS code and text.
// Nothing here opens a file for reading, so a FIFO among the inputs can never block.

#include <cstdint>
#include <optional>
#include <string>

#include "common/expected.h"
#include "platform/native_string.h"
#include "platform/system_error.h"

namespace tarvoke::platform {

// What an object is. A link is a symbolic link on POSIX, a name-surrogate reparse point on
// Windows. POSIX names its special files (a FIFO, a socket, a device), so that a user told one
// is skipped learns what it is; anything else that is neither a link, a directory nor a regular
// file is `other`.
enum class FileKind { link, directory, regular, fifo, socket, character_device, block_device, other };

// The object that `path` names, not following a link at its last component.
Expected<FileKind, SystemError> own_kind(const NativeString& path);

// The object reached when links are followed.
Expected<FileKind, SystemError> target_kind(const NativeString& path);

// Whether the target of an object that is not a link is that object itself, so that its own
// kind answers for its target. On POSIX only a symbolic link leads elsewhere; on Windows a
// reparse point that is no link (a cloud placeholder, a deduplicated file) may still fail to
// open while its own attributes read fine.
#ifdef _WIN32
inline constexpr bool non_link_is_its_own_target = false;
#else
inline constexpr bool non_link_is_its_own_target = true;
#endif

// The absolute form: resolved against the current directory, `.` and `..` removed by text,
// no link resolved, the spelling kept. On POSIX the kernel takes `..` after a symbolic link to
// the parent of the link's target, not back to the folder that holds the link; there, and only
// there, the path up to that `..` is resolved first, so the absolute form names the same file
// that the path named.
Expected<NativeString, SystemError> absolute_path(const NativeString& path);

// The final path of the file that `path` reaches (links followed), as the system reports it
// for the opened file.
Expected<NativeString, SystemError> final_path(const NativeString& path);

// Which file `path` reaches, links followed: the same for every spelling, link, hard link or
// mount of one file (POSIX: device and inode; Windows: volume serial and file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
  auto operator<=>(const FileIdentity&) const = default;
};
Expected<FileIdentity, SystemError> file_identity(const NativeString& path);

Expected<std::uint64_t, SystemError> file_size(const NativeString& path);

// True only when `folder` is on a file system that no other machine writes to (not NFS, SMB,
// a cluster or a user-space one); any doubt answers false. Always false on Windows.
bool only_this_machine_writes(const NativeString& folder);

// Up to `length` bytes from the start of a file and up to `length` from its end (overlapping
// when it is shorter than twice that); what a PDF's first and last bytes say of it. A FIFO or
// a device in the file's place is refused, never waited on.
struct FileEnds {
  std::string head;
  std::string tail;
};
Expected<FileEnds, SystemError> read_file_ends(const NativeString& path, std::size_t length);

// Renames `from` to `to`, replacing an existing `to`.
Expected<Ok, SystemError> rename_replacing(const NativeString& from, const NativeString& to);

Expected<Ok, SystemError> delete_file(const NativeString& path);

// Gives `to` the permissions of `from` (links followed): the mode bits on POSIX, the read-only
// attribute on Windows. A replaced PDF keeps what its owner set on it.
Expected<Ok, SystemError> copy_permissions(const NativeString& from, const NativeString& to);

// The longest path, in UTF-16 units, handed to Publisher: Office applications refuse longer
// ones (their documented limits run from 218 to 256) and every verbatim (`\\?\`) path,
// although this program's own calls take both.
inline constexpr std::size_t publisher_path_limit = 250;

// Too long for Publisher in every form found; `length` is the shortest one's.
struct PathTooLong {
  std::size_t length = 0;
};

// A path naming the same file that Publisher takes: `path` itself when it is within the limit
// and not verbatim, else its short (8.3) form, or, for a file not made yet, its folder's short
// form and its own name. Linux has no such limit: `path` is given back as it is.
Expected<NativeString, PathTooLong> path_publisher_takes(const NativeString& path);

// Where the last component of `path` starts: after its last separator ('/' on POSIX; '\\' or
// '/' on Windows), or at 0.
inline std::size_t file_name_start(NativeStringView path) {
  for (std::size_t i = path.size(); i > 0; --i) {
#ifdef _WIN32
    if (path[i - 1] == L'\\' || path[i - 1] == L'/') return i;
#else
    if (path[i - 1] == '/') return i;
#endif
  }
  return 0;
}

struct DirectoryEntry {
  NativeString name;
  // The kind as the enumeration tells it from the entry itself; nothing when the entry
  // does not say (DT_UNKNOWN), and the caller asks once with own_kind.
  std::optional<FileKind> kind;
};

// One open enumeration of a folder; owns its handle and closes it once.
class DirectoryReader {
 public:
  DirectoryReader() = default;
  DirectoryReader(DirectoryReader&&) noexcept;
  DirectoryReader& operator=(DirectoryReader&&) noexcept;
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  ~DirectoryReader();

  // Starts the enumeration of `folder`. A folder the system reports as having nothing to
  // enumerate (ERROR_FILE_NOT_FOUND at the start on Windows) gives a reader that yields no
  // entry. On POSIX a folder that is gone (ENOENT) is an error like any other: it existed a
  // moment ago, and whatever it held was not taken. The folder is never opened in a way that
  // could block on a FIFO put in its place.
  static Expected<DirectoryReader, SystemError> open(const NativeString& folder);

  // The next entry ("." and ".." passed over), nothing at the end, or the error that ended
  // the enumeration.
  Expected<std::optional<DirectoryEntry>, SystemError> next();

 private:
  void* handle_ = nullptr;  // DIR* on POSIX, the find handle on Windows
  bool first_pending_ = false;  // Windows: the entry FindFirstFileExW delivered
  void* first_entry_ = nullptr;
};

}  // namespace tarvoke::platform
