/*
 * Answers questions about paths on Windows, such as kind, identity, size, final name and the first
 * and last bytes, and renames, deletes, shortens and lists them. Paths pass through long_path
 * before they reach the system, and failures come back as the system's code with its text. Kind
 * queries open the object without data access and turn to its folder entry when that is refused,
 * with file_attribute_rules.h choosing which answer stands. Rename and delete go through
 * retry_while_held, since another program may hold a file for a moment. A DirectoryReader owns one
 * search and its entry buffer, from open through repeated next calls until it is destroyed.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/held_file_retry.h"
#include "platform/win32/file_attribute_rules.h"
#include "platform/win32/growing_buffer.h"
#include "platform/win32/long_path.h"
#include "platform/win32/owned_handle.h"
#include "platform/windows_path_rules.h"

namespace tarvoke::platform {

namespace {

using win32::AttributeResult;
using win32::FileAttributes;
using win32::long_path;
using win32::OwnedHandle;

// Sharing everything, deletion included, lets these opens succeed beside a program that is writing
// the file, and keeps them from blocking another's rename or delete while the handle lives.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// GetFinalPathNameByHandleW starts with this many units and grows as the call asks.
constexpr std::uint32_t final_path_initial_units = 512;

enum class Follow { no, yes };

// Opens the object itself or, following links, its target, without any access to its data:
// enough to read attributes and names, and possible even where reading is denied. Directories
// need FILE_FLAG_BACKUP_SEMANTICS to be opened at all.
OwnedHandle open_for_query(const std::wstring& long_form, Follow follow) {
  // FILE_FLAG_OPEN_REPARSE_POINT stops the system at the link itself; without it the open lands on
  // the target, and a link could never be reported as one.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow == Follow::no ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return OwnedHandle(CreateFileW(long_form.c_str(), 0, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
}

// Reads the attributes through an open handle, so they belong to exactly the object that `follow`
// selected. Each error code is taken before the handle's destructor runs, as closing could replace
// it.
AttributeResult attributes_from_handle(const std::wstring& long_form, Follow follow) {
  const OwnedHandle handle = open_for_query(long_form, follow);
  if (!handle.valid()) return unexpected(static_cast<std::uint32_t>(GetLastError()));
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle.get(), &information)) {
    return unexpected(static_cast<std::uint32_t>(GetLastError()));
  }
  FileAttributes found{information.dwFileAttributes, 0};
  // Only a reparse point has a tag to ask for; for others it stays 0, which is_link reads as no
  // link. If the tag cannot be read the whole query fails, since a tag of 0 would pass a link off
  // as a file or folder.
  if ((found.attributes & win32::reparse_point_attribute) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
      return unexpected(static_cast<std::uint32_t>(GetLastError()));
    }
    found.reparse_tag = tag.ReparseTag;
  }
  return found;
}

// The object's entry in its folder: readable where the object itself may not be opened.
AttributeResult attributes_from_directory_entry(const std::wstring& long_form) {
  WIN32_FIND_DATAW data;
  const HANDLE search =
      FindFirstFileExW(long_form.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return unexpected(static_cast<std::uint32_t>(GetLastError()));
  // One match is enough, and closing the search leaves `data` intact.
  FindClose(search);
  // dwReserved0 holds the reparse tag only when the reparse attribute is set; otherwise its
  // content is undefined, so 0 is put in its place.
  const bool reparse = (data.dwFileAttributes & win32::reparse_point_attribute) != 0;
  return FileAttributes{data.dwFileAttributes, reparse ? data.dwReserved0 : 0};
}

AttributeResult own_attributes(const std::wstring& long_form) {
  return win32::own_attributes([&] { return attributes_from_handle(long_form, Follow::no); },
                               [&] { return attributes_from_directory_entry(long_form); });
}

Expected<FileKind, SystemError> kind_or_error(const AttributeResult& found) {
  if (!found) return unexpected(system_error(found.error()));
  return win32::kind_of(*found);
}

// The kind comes from the enumeration's own data, without opening each entry. It describes the
// entry itself, so a link to a folder is listed as a link, not as a directory.
FileKind entry_kind(const WIN32_FIND_DATAW& data) {
  const bool reparse = (data.dwFileAttributes & win32::reparse_point_attribute) != 0;
  return win32::kind_of(FileAttributes{data.dwFileAttributes, reparse ? data.dwReserved0 : 0});
}

// cFileName up to its first zero unit; all 260 units when there is none.
NativeString entry_name(const WIN32_FIND_DATAW& data) {
  const std::wstring_view field(data.cFileName, std::size(data.cFileName));
  return NativeString(field.substr(0, field.find(L'\0')));
}

// Frees both things a DirectoryReader owns and clears the caller's pointers through the
// references, so a second call does nothing. Either may already be null: next() closes the search
// at its end but leaves the buffer for this call.
void close_search(void*& handle, void*& entry) {
  if (handle != nullptr) FindClose(static_cast<HANDLE>(handle));
  delete static_cast<WIN32_FIND_DATAW*>(entry);
  handle = nullptr;
  entry = nullptr;
}

}  // namespace

Expected<FileKind, SystemError> own_kind(const NativeString& path) {
  return kind_or_error(own_attributes(long_path(path)));
}

// A file whose open is refused with a sharing violation still gets its kind from the folder entry.
// A link whose target refuses access does not: its entry describes the link, so the refusal itself
// is returned.
Expected<FileKind, SystemError> target_kind(const NativeString& path) {
  const std::wstring long_form = long_path(path);
  return kind_or_error(win32::target_attributes([&] { return attributes_from_handle(long_form, Follow::yes); },
                                                [&] { return attributes_from_directory_entry(long_form); },
                                                [&] { return own_attributes(long_form); }));
}

Expected<NativeString, SystemError> absolute_path(const NativeString& path) {
  // GetFullPathNameW would take `\??\C:\x` for a folder `??` on the current drive; both
  // verbatim forms already name their object exactly.
  if (windows_is_verbatim(path)) return path;
  auto full = win32::full_path_name(path);
  if (!full) return unexpected(system_error(full.error()));
  return std::move(*full);
}

// The handle is on the object reached through every link, so the name is that object's and not the
// path's. With flags of 0 the system gives the normalized drive-letter form, which carries the
// `\\?\` prefix.
Expected<NativeString, SystemError> final_path(const NativeString& path) {
  const OwnedHandle handle = open_for_query(long_path(path), Follow::yes);
  if (!handle.valid()) return unexpected(last_system_error());
  auto name = win32::read_into_growing_buffer(
      [&](wchar_t* buffer, std::uint32_t size) {
        const DWORD length = GetFinalPathNameByHandleW(handle.get(), buffer, size, 0);
        // The error is read straight after the call, before the buffer code can make another
        // system call that changes it.
        return win32::BufferAnswer{length, GetLastError()};
      },
      final_path_initial_units);
  if (!name) return unexpected(system_error(name.error()));
  return std::move(*name);
}

// Links are followed, so two paths that reach one file give the same volume serial number and file
// index. The index comes in two 32-bit halves: high 1 and low 2 make 4294967298.
Expected<FileIdentity, SystemError> file_identity(const NativeString& path) {
  const OwnedHandle handle = open_for_query(long_path(path), Follow::yes);
  if (!handle.valid()) return unexpected(last_system_error());
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle.get(), &information)) return unexpected(last_system_error());
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

Expected<std::uint64_t, SystemError> file_size(const NativeString& path) {
  const OwnedHandle handle = open_for_query(long_path(path), Follow::yes);
  if (!handle.valid()) return unexpected(last_system_error());
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle.get(), &information)) return unexpected(last_system_error());
  return (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
}

namespace {

// `length` bytes from `offset`, fewer at the end of the file.
Expected<std::string, SystemError> read_at(HANDLE handle, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    // The offset travels with each call, so no separate seek is needed and the head and tail reads
    // do not depend on each other. It is split into 32-bit halves: 0x100000010 becomes Offset 0x10
    // and OffsetHigh 1.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + got);
    at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
    DWORD n = 0;
    if (!ReadFile(handle, bytes.data() + got, static_cast<DWORD>(length - got), &n, &at)) {
      // With an explicit offset, a read that starts at or past the end fails with this code
      // instead of returning zero bytes. It is an ordinary end here, as for an empty file.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return unexpected(last_system_error());
    }
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool only_this_machine_writes(const NativeString&) { return false; }

// Returns up to `length` bytes from each end of the file. With a length of 4, a file of 10 bytes
// gives bytes 0 to 3 and 6 to 9; one of 6 gives 0 to 3 and 2 to 5, overlapping; one of 3 gives the
// whole file twice.
Expected<FileEnds, SystemError> read_file_ends(const NativeString& path, std::size_t length) {
  const OwnedHandle handle(CreateFileW(long_path(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return unexpected(last_system_error());
  // A pipe or device has no two ends to read, and reading one could wait for data, so it is turned
  // away before the size is asked for.
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return unexpected(system_error(ERROR_INVALID_FUNCTION));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle.get(), &size)) return unexpected(last_system_error());
  const auto total = static_cast<std::uint64_t>(size.QuadPart);
  auto head = read_at(handle.get(), 0, length);
  if (!head) return unexpected(std::move(head).error());
  // The comparison comes before the subtraction because both are unsigned: for a file shorter than
  // `length`, the difference would wrap to a huge offset.
  auto tail = read_at(handle.get(), total > length ? total - length : 0, length);
  if (!tail) return unexpected(std::move(tail).error());
  return FileEnds{std::move(*head), std::move(*tail)};
}

namespace {

// What another program's brief handle on a file looks like to a rename or delete.
bool held_by_another_program(const SystemError& error) {
  return error.code == ERROR_SHARING_VIOLATION || error.code == ERROR_ACCESS_DENIED ||
         error.code == ERROR_LOCK_VIOLATION;
}

void sleep_for(std::chrono::milliseconds duration) { Sleep(static_cast<DWORD>(duration.count())); }

}  // namespace

// An existing `to` is replaced. MOVEFILE_COPY_ALLOWED is not given, so a move to another volume
// fails rather than turning into a copy that others could see half written.
Expected<Ok, SystemError> rename_replacing(const NativeString& from, const NativeString& to) {
  const std::wstring long_from = long_path(from);
  const std::wstring long_to = long_path(to);
  return retry_while_held(
      [&]() -> Expected<Ok, SystemError> {
        if (!MoveFileExW(long_from.c_str(), long_to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
          return unexpected(last_system_error());
        }
        return Ok{};
      },
      held_by_another_program, sleep_for);
}

Expected<Ok, SystemError> delete_file(const NativeString& path) {
  const std::wstring long_form = long_path(path);
  return retry_while_held(
      [&]() -> Expected<Ok, SystemError> {
        if (!DeleteFileW(long_form.c_str())) return unexpected(last_system_error());
        return Ok{};
      },
      held_by_another_program, sleep_for);
}

namespace {

// The ordinary form of a verbatim path where it has one: `\\?\C:\x` is `C:\x` and
// `\\?\UNC\server\share\x` is `\\server\share\x`; anything else stays as it is.
std::wstring without_verbatim_prefix(std::wstring path) {
  constexpr std::wstring_view unc_prefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view drive_prefix = L"\\\\?\\";
  if (path.starts_with(unc_prefix)) return L"\\\\" + path.substr(unc_prefix.size());
  // The length check covers the drive letter, colon and backslash, at least 7 units, before they
  // are indexed. A volume name such as `\\?\Volume{...}\` has no colon in that place and keeps its
  // prefix, without which it would name nothing.
  if (path.size() >= drive_prefix.size() + 3 && path.starts_with(drive_prefix) && path[drive_prefix.size() + 1] == L':' &&
      path[drive_prefix.size() + 2] == L'\\') {
    return path.substr(drive_prefix.size());
  }
  return path;
}

// The short form of an existing file or folder, in ordinary form where it has one.
Expected<std::wstring, std::uint32_t> short_form(const std::wstring& path) {
  const std::wstring long_form = long_path(path);
  auto shortened = win32::read_into_growing_buffer(
      [&](wchar_t* buffer, std::uint32_t size) {
        const DWORD length = GetShortPathNameW(long_form.c_str(), buffer, size);
        return win32::BufferAnswer{length, GetLastError()};
      },
      MAX_PATH);
  if (!shortened) return shortened;
  return without_verbatim_prefix(std::move(*shortened));
}

bool publisher_takes(const std::wstring& path) {
  return path.size() <= publisher_path_limit && !windows_is_verbatim(path);
}

}  // namespace

// Tries the path as given, then its short form, then the short form of its folder with the name
// unchanged. For a new `C:\long folder\new.pdf` the folder part may become `C:\LONGFO~1`, giving
// `C:\LONGFO~1\new.pdf`. If nothing fits, the error carries the length of the last form tried.
Expected<NativeString, PathTooLong> path_publisher_takes(const NativeString& path) {
  if (publisher_takes(path)) return path;
  std::wstring shortest = without_verbatim_prefix(path);
  if (auto whole = short_form(path)) {
    shortest = std::move(*whole);
  } else {
    // A file not made yet (the temporary PDF) has no short name; its folder has.
    const std::size_t name_start = file_name_start(path);
    if (name_start > 0) {
      if (auto folder = short_form(path.substr(0, name_start - 1))) {
        shortest = *folder + L"\\" + path.substr(name_start);
      }
    }
  }
  if (publisher_takes(shortest)) return shortest;
  return unexpected(PathTooLong{shortest.size()});
}

// Carries over the read-only attribute and nothing else. A writable source leaves `to` untouched,
// and setting the bit keeps the other attributes `to` already has.
Expected<Ok, SystemError> copy_permissions(const NativeString& from, const NativeString& to) {
  const DWORD source = GetFileAttributesW(long_path(from).c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return unexpected(last_system_error());
  if ((source & FILE_ATTRIBUTE_READONLY) == 0) return Ok{};
  const DWORD target = GetFileAttributesW(long_path(to).c_str());
  if (target == INVALID_FILE_ATTRIBUTES) return unexpected(last_system_error());
  if (!SetFileAttributesW(long_path(to).c_str(), target | FILE_ATTRIBUTE_READONLY)) return unexpected(last_system_error());
  return Ok{};
}

DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      first_pending_(std::exchange(other.first_pending_, false)),
      first_entry_(std::exchange(other.first_entry_, nullptr)) {}

DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept {
  if (this != &other) {
    // The search held so far is closed before its pointers are overwritten, or it would leak; the
    // self-assignment check keeps that from closing the very search being moved.
    close_search(handle_, first_entry_);
    handle_ = std::exchange(other.handle_, nullptr);
    first_pending_ = std::exchange(other.first_pending_, false);
    first_entry_ = std::exchange(other.first_entry_, nullptr);
  }
  return *this;
}

DirectoryReader::~DirectoryReader() { close_search(handle_, first_entry_); }

Expected<DirectoryReader, SystemError> DirectoryReader::open(const NativeString& folder) {
  // `first_entry_` holds the entry FindFirstFileExW delivers, and every later one in turn.
  auto data = std::make_unique<WIN32_FIND_DATAW>();
  const std::wstring pattern = long_path(windows_join(folder, L"*"));
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, data.get(), FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The system's way of saying that the folder holds nothing to enumerate.
    if (error == ERROR_FILE_NOT_FOUND) return DirectoryReader();
    return unexpected(system_error(error));
  }
  DirectoryReader reader;
  reader.handle_ = search;
  reader.first_pending_ = true;
  // The buffer passes from the unique_ptr to the reader, whose close_search deletes it; on the
  // earlier returns the unique_ptr still frees it.
  reader.first_entry_ = data.release();
  return reader;
}

// Gives one entry per call and an empty optional at the end. After the end or an error the handle
// is null, so further calls keep returning the empty optional; an error is reported once.
Expected<std::optional<DirectoryEntry>, SystemError> DirectoryReader::next() {
  for (;;) {
    if (handle_ == nullptr) return std::optional<DirectoryEntry>();
    auto& data = *static_cast<WIN32_FIND_DATAW*>(first_entry_);
    if (first_pending_) {
      // The open already delivered this entry; fetching the next one here would lose it.
      first_pending_ = false;
    } else if (!FindNextFileW(static_cast<HANDLE>(handle_), &data)) {
      // Taken before FindClose, which may change the thread's last error.
      const DWORD error = GetLastError();
      FindClose(static_cast<HANDLE>(handle_));
      handle_ = nullptr;
      if (error == ERROR_NO_MORE_FILES) return std::optional<DirectoryEntry>();
      return unexpected(system_error(error));
    }
    // The name is copied out because the next FindNextFileW overwrites the same buffer.
    NativeString name = entry_name(data);
    if (name == L"." || name == L"..") continue;
    return std::optional<DirectoryEntry>(DirectoryEntry{std::move(name), entry_kind(data)});
  }
}

}  // namespace tarvoke::platform
