#pragma once
// How Windows reads the text of a path: prefixes, separators, the long-path form and when two
// paths name the same place. Pure functions over UTF-16 units (wchar_t, not necessarily well
// formed), so both builds compile them and the Linux build tests them. Nothing here asks the
// system anything.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvoke::platform {

// The last component of `path`, the name that the .pub test reads. `\` and `/` both separate
// (only `\` after a verbatim prefix); trailing separators and `.` components do not count.
// Nothing when the path ends in `..`, is empty, or is a root, a drive or a share alone.
std::optional<std::wstring_view> windows_file_name(std::wstring_view path);

// A folder's path joined with an entry name: `\` between them, unless the folder already ends
// in a separator or is a drive letter and colon alone ("C:" + "x" is "C:x", relative to the
// drive's current folder, as the enumeration of "C:*" meant).
std::wstring windows_join(std::wstring_view folder, std::wstring_view name);

// True for `\\?\` and `\??\` paths, which the system takes without any rewriting.
bool windows_is_verbatim(std::wstring_view path);

// True when the long-path form of `path` is `path` itself: a verbatim path, or a drive path
// (letter, colon, then nothing or a separator) or a path beginning with two separators that is
// shorter than MAX_PATH's directory limit of 248 units, its terminating zero counted.
bool windows_goes_as_written(std::wstring_view path);

// The verbatim form of an absolute path as GetFullPathNameW returns it: `\\?\` before a drive
// path, `\\?\UNC\` in place of a share's two leading separators, `\\?\` in place of a device
// prefix `\\.\`; a verbatim path is returned unchanged.
std::wstring windows_verbatim_from_full(std::wstring_view full_path);

// The long-path form of `path`, in which the system accepts paths longer than MAX_PATH.
// `full_path(path)` stands for GetFullPathNameW and returns std::optional<std::wstring>; it is
// asked only when needed. When it fails, the path goes as written and the system reports
// its own error for it.
template <class FullPath>
std::wstring windows_long_path_form(std::wstring_view path, FullPath&& full_path) {
  if (windows_goes_as_written(path)) return std::wstring(path);
  std::optional<std::wstring> full = std::forward<FullPath>(full_path)(path);
  if (!full) return std::wstring(path);
  return windows_verbatim_from_full(*full);
}

// A text that is equal for two paths exactly when Windows' component-wise comparison finds them
// the same, and so may serve as a hash-set key: the prefix's form and parts (a drive letter in
// upper case), whether there is a root, and the names that count. A verbatim path never
// equals the same path written without the prefix; names keep their letter case.
std::wstring windows_comparable_key(std::wstring_view path);

}  // namespace tarvoke::platform
