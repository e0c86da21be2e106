/*
 * Picks the file name out of a path, tests it for the pub extension, orders entry names and joins
 * a folder with a name. The POSIX and Windows tests and orderings are compiled on both systems,
 * and the block at the end binds the native names to one set. Each path test looks only at the
 * extracted file name, and a path that has none fails it.
 */
#include "discovery/path_names.h"

#include <algorithm>
#include <cstdint>

#include "common/ascii.h"
#include "platform/windows_path_rules.h"

namespace tarvoke {

std::optional<std::string_view> posix_file_name(std::string_view path) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    // `..` counts as a component here: `../a.pub` moves on to `a.pub`, while `a.pub/..` ends on
    // `..` and gives nothing.
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  if (!last || *last == "..") return std::nullopt;
  return last;
}

bool is_posix_pub_path(std::string_view path) {
  const auto name = posix_file_name(path);
  return name && has_pub_extension(*name);
}

bool is_windows_pub_path(std::wstring_view path) {
  const auto name = platform::windows_file_name(path);
  return name && has_pub_extension(*name);
}

bool posix_entry_name_before(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char, so a byte above 0x7F sorts after ASCII.
  return a < b;
}

bool windows_entry_name_before(std::wstring_view a, std::wstring_view b) {
  // Units are compared as unsigned 16-bit values; wchar_t is that type on Windows only.
  const auto folded = [](wchar_t x, wchar_t y) {
    return static_cast<std::uint16_t>(ascii_upper(x)) < static_cast<std::uint16_t>(ascii_upper(y));
  };
  // Both directions are tried with case folded, and only names equal that way go on. `a` (0x61)
  // comes before `B` (0x42) because it is compared as 0x41.
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  // Without this tie-break `A.pub` and `a.pub` would count as equal and a sort could leave them in
  // either order; 0x41 before 0x61 puts `A.pub` first.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    return static_cast<std::uint16_t>(x) < static_cast<std::uint16_t>(y);
  });
}

std::string posix_join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // The root keeps its single separator: `/` and `a` give `/a`, not `//a`.
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

#ifdef _WIN32
bool is_pub_path(platform::NativeStringView path) { return is_windows_pub_path(path); }

bool entry_name_before(platform::NativeStringView a, platform::NativeStringView b) {
  return windows_entry_name_before(a, b);
}

platform::NativeString join_entry_path(platform::NativeStringView folder, platform::NativeStringView name) {
  return platform::windows_join(folder, name);
}
#else
bool is_pub_path(platform::NativeStringView path) { return is_posix_pub_path(path); }

bool entry_name_before(platform::NativeStringView a, platform::NativeStringView b) {
  return posix_entry_name_before(a, b);
}

platform::NativeString join_entry_path(platform::NativeStringView folder, platform::NativeStringView name) {
  return posix_join(folder, name);
}
#endif

}  // namespace tarvoke
