/*
 * Queries and changes the file system through system calls, and turns most failed calls into a
 * SystemError taken from errno. Paths are made absolute by text, with the disk consulted only
 * where a symbolic link comes before a `..`; the final path instead comes from the kernel, through
 * an open descriptor. Descriptors, directory streams and malloc'd strings each have an owner that
 * releases them on every return. Nothing is cached between calls, so two answers about one path
 * may describe different files if it changes in between.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd.h"

namespace tarvoke::platform {

namespace {

// getcwd and realpath allocate their results with malloc, so these must go back through free, not
// delete.
struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

// FileKind::link can come only from a mode that lstat filled in, since stat has already followed
// the link.
FileKind kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return FileKind::link;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  if (S_ISCHR(mode)) return FileKind::character_device;
  if (S_ISBLK(mode)) return FileKind::block_device;
  return FileKind::other;
}

Expected<NativeString, SystemError> current_directory() {
  // glibc sizes the buffer itself, so a current directory deeper than PATH_MAX still works.
  MallocText cwd(::getcwd(nullptr, 0));
  // This fails with ENOENT, for one, when the current directory has been deleted.
  if (!cwd) return unexpected(last_system_error());
  return NativeString(cwd.get());
}

// A path that cannot be examined counts as no link, so a `..` after a missing component is still
// resolved by text.
bool is_symbolic_link(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// `absolute` begins with '/'. Components are taken by text, except for a `..` that follows a
// symbolic link (see the header).
NativeString remove_dot_components(std::string_view absolute) {
  std::string out;  // "/a/b", or empty for the root
  std::size_t start = 0;
  // The bound is inclusive because the last component leaves start at size + 1, which ends the
  // loop. "/a/../b" gives the components "", "a", ".." and "b", and `out` goes from "/a" to empty
  // to "/b".
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string_view::npos) end = absolute.size();
    const std::string_view component = absolute.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component != "..") {
      out += '/';
      out += component;
      continue;
    }
    if (out.empty()) continue;  // `..` of the root is the root
    // The parent of a link is the parent of its target: with /a/link pointing to /x/y,
    // "/a/link/.." becomes "/x", not "/a".
    if (is_symbolic_link(out)) {
      MallocText physical(::realpath(out.c_str(), nullptr));
      // A root target is stored as the empty string, the form `out` uses for it. When realpath
      // fails, as on a dangling link, `out` stays and the link's name is dropped by text.
      if (physical) out = std::strcmp(physical.get(), "/") == 0 ? std::string() : physical.get();
      // Without this, rfind on an empty string would return npos, and resize would throw.
      if (out.empty()) continue;
    }
    // A non-empty `out` begins with '/', so rfind finds one; "/a" shrinks to empty, the root.
    out.resize(out.rfind('/'));
  }
  return out.empty() ? NativeString("/") : out;
}

}  // namespace

Expected<FileKind, SystemError> own_kind(const NativeString& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return unexpected(last_system_error());
  return kind_of(info.st_mode);
}

// Follows links, so a dangling link is an error here while own_kind reports it as a link.
Expected<FileKind, SystemError> target_kind(const NativeString& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return unexpected(last_system_error());
  return kind_of(info.st_mode);
}

// The path need not exist. In /home, "b/../c" is joined to "/home/b/../c" and comes out as
// "/home/c", provided b is not a link.
Expected<NativeString, SystemError> absolute_path(const NativeString& path) {
  if (path.empty()) return unexpected(system_error(ENOENT));
  if (path.front() == '/') return remove_dot_components(path);
  auto cwd = current_directory();
  if (!cwd) return unexpected(std::move(cwd).error());
  NativeString joined = std::move(*cwd);
  // At the root this makes "//c"; the empty component is skipped later.
  joined += '/';
  joined += path;
  return remove_dot_components(joined);
}

Expected<NativeString, SystemError> final_path(const NativeString& path) {
  // O_PATH neither reads the file nor needs read permission, and never waits on a FIFO.
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return unexpected(last_system_error());
  const UniqueFd owner(fd);
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // A name of 300 bytes fills all 256, so the buffer doubles to 512 and the link is read again.
  std::string name(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), name.data(), name.size());
    if (length < 0) return unexpected(last_system_error());
    // readlink truncates silently: only a result shorter than the buffer is known whole.
    if (static_cast<std::size_t>(length) < name.size()) {
      name.resize(static_cast<std::size_t>(length));
      return name;
    }
    name.resize(name.size() * 2);
  }
}

// Inode numbers are unique only within one device, so both are needed. Hard links and symbolic
// links to one file give equal identities.
Expected<FileIdentity, SystemError> file_identity(const NativeString& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return unexpected(last_system_error());
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Expected<std::uint64_t, SystemError> file_size(const NativeString& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return unexpected(last_system_error());
  return static_cast<std::uint64_t>(info.st_size);
}

namespace {

// `length` bytes from `offset`, fewer at the end of the file.
Expected<std::string, SystemError> read_at(int fd, std::uint64_t offset, std::size_t length) {
  // pread may return less than asked, so it is repeated until the length or the end of the file is
  // reached.
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(last_system_error());
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

Expected<FileEnds, SystemError> read_file_ends(const NativeString& path, std::size_t length) {
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return unexpected(last_system_error());
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return unexpected(last_system_error());
  if (!S_ISREG(status.st_mode)) return unexpected(system_error(EINVAL));
  const auto size = static_cast<std::uint64_t>(status.st_size);
  auto head = read_at(fd.get(), 0, length);
  if (!head) return unexpected(std::move(head).error());
  // With a length of 4, a 10-byte file gives bytes 0 to 3 and 6 to 9, a 6-byte file overlapping
  // ends, and a 3-byte file the whole content twice.
  auto tail = read_at(fd.get(), size > length ? size - length : 0, length);
  if (!tail) return unexpected(std::move(tail).error());
  return FileEnds{std::move(*head), std::move(*tail)};
}

bool only_this_machine_writes(const NativeString& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return false;
  // f_type is signed; where it has 32 bits, 0x9123683E would otherwise compare as a negative
  // number.
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
    case 0x2FC12FC1:  // ZFS
    case 0xF2F52010:  // F2FS
    case 0x794C7630:  // overlayfs
    case 0x4D44:      // FAT
    case 0x5346544E:  // NTFS (ntfs3)
      return true;
    default:
      return false;
  }
}

// The target is replaced in one step, but both names must be on the same file system, or rename
// fails with EXDEV.
Expected<Ok, SystemError> rename_replacing(const NativeString& from, const NativeString& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return unexpected(last_system_error());
  return Ok{};
}

Expected<Ok, SystemError> delete_file(const NativeString& path) {
  if (::unlink(path.c_str()) != 0) return unexpected(last_system_error());
  return Ok{};
}

Expected<NativeString, PathTooLong> path_publisher_takes(const NativeString& path) { return path; }

Expected<Ok, SystemError> copy_permissions(const NativeString& from, const NativeString& to) {
  struct stat status {};
  if (::stat(from.c_str(), &status) != 0) return unexpected(last_system_error());
  // The mask drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644.
  if (::chmod(to.c_str(), status.st_mode & 07777) != 0) return unexpected(last_system_error());
  return Ok{};
}

DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept
    : handle_(other.handle_), first_pending_(other.first_pending_), first_entry_(other.first_entry_) {
  // Only one reader may close the stream; the emptied one reports the end from next().
  other.handle_ = nullptr;
  other.first_entry_ = nullptr;
}

DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
    handle_ = other.handle_;
    first_pending_ = other.first_pending_;
    first_entry_ = other.first_entry_;
    other.handle_ = nullptr;
    other.first_entry_ = nullptr;
  }
  return *this;
}

DirectoryReader::~DirectoryReader() {
  if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
}

Expected<DirectoryReader, SystemError> DirectoryReader::open(const NativeString& folder) {
  // glibc opens the folder with O_DIRECTORY, which refuses a FIFO put in its place before the
  // open could wait on it, O_NONBLOCK, and O_CLOEXEC.
  DIR* stream = ::opendir(folder.c_str());
  if (stream == nullptr) return unexpected(last_system_error());
  DirectoryReader reader;
  reader.handle_ = stream;
  return reader;
}

// An empty optional means the end, which is distinct from an error.
Expected<std::optional<DirectoryEntry>, SystemError> DirectoryReader::next() {
  if (handle_ == nullptr) return std::optional<DirectoryEntry>();
  for (;;) {
    // readdir tells the end from a failure only through errno.
    errno = 0;
    const dirent* entry = ::readdir(static_cast<DIR*>(handle_));
    if (entry == nullptr) {
      if (errno != 0) return unexpected(last_system_error());
      return std::optional<DirectoryEntry>();
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    // The name is copied because the next readdir may overwrite the entry.
    DirectoryEntry result{NativeString(name), std::nullopt};
    switch (entry->d_type) {
      // Some file systems do not report types; the kind then stays empty.
      case DT_UNKNOWN: break;
      case DT_LNK: result.kind = FileKind::link; break;
      case DT_DIR: result.kind = FileKind::directory; break;
      case DT_REG: result.kind = FileKind::regular; break;
      case DT_FIFO: result.kind = FileKind::fifo; break;
      case DT_SOCK: result.kind = FileKind::socket; break;
      case DT_CHR: result.kind = FileKind::character_device; break;
      case DT_BLK: result.kind = FileKind::block_device; break;
      default: result.kind = FileKind::other; break;
    }
    return std::optional<DirectoryEntry>(std::move(result));
  }
}

}  // namespace tarvoke::platform
