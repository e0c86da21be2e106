#pragma once
// The .pub test and the joining of a folder with an entry name, by this system's path rules.
// The rules of both systems are pure functions here and in platform/windows_path_rules.h, so
// the Linux build tests the Windows forms too.

#include <optional>
#include <string>
#include <string_view>

#include "platform/native_string.h"
#include "common/ascii.h"

namespace tarvoke {

// True when `name`, a file name alone, has the extension "pub": the part after its last `.`,
// where that `.` is not the name's first character, is exactly "pub" with A to Z compared
// without regard to case and nothing else folded.
template <class Char>
bool has_pub_extension(std::basic_string_view<Char> name) {
  const auto dot = name.rfind(Char('.'));
  if (dot == std::basic_string_view<Char>::npos || dot == 0 || name.size() - dot != 4) return false;
  constexpr Char pub[] = {Char('p'), Char('u'), Char('b')};
  return equal_ignoring_ascii_case(name.substr(dot + 1), std::basic_string_view<Char>(pub, 3));
}

// The last component of a POSIX path, `/` separating: trailing separators and `.` components
// do not count; nothing when the path ends in `..`, is empty or is the root alone.
std::optional<std::string_view> posix_file_name(std::string_view path);

// The .pub test on a whole path: its file name, by this system's rules or by Windows' rules.
bool is_pub_path(platform::NativeStringView path);
bool is_posix_pub_path(std::string_view path);
bool is_windows_pub_path(std::wstring_view path);

// The order in which a folder's entries are taken: whether entry name `a` comes before `b`.
// POSIX: the bytes of the names, compared as unsigned values (the C locale's order). Windows:
// the UTF-16 units with a to z taken as A to Z, which is the order NTFS keeps a folder in for
// these letters (it upper-cases by a table of its own for the others); names that differ
// only in case, which a case-sensitive folder can hold, follow by their units as they are.
bool entry_name_before(platform::NativeStringView a, platform::NativeStringView b);
bool posix_entry_name_before(std::string_view a, std::string_view b);
bool windows_entry_name_before(std::wstring_view a, std::wstring_view b);

// A folder's path joined with an entry's name by this system's rule; the folder is taken in
// the form in which it was reached, not made absolute.
platform::NativeString join_entry_path(platform::NativeStringView folder, platform::NativeStringView name);
std::string posix_join(std::string_view folder, std::string_view name);

}  // namespace tarvoke
