#include "discovery/path_names.h"

#include "platform/windows_path_rules.h"

namespace tarvoke {

std::optional<std::string_view> posix_file_name(std::string_view path) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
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

std::string posix_join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

#ifdef _WIN32
bool is_pub_path(platform::NativeStringView path) { return is_windows_pub_path(path); }

platform::NativeString join_entry_path(platform::NativeStringView folder, platform::NativeStringView name) {
  return platform::windows_join(folder, name);
}
#else
bool is_pub_path(platform::NativeStringView path) { return is_posix_pub_path(path); }

platform::NativeString join_entry_path(platform::NativeStringView folder, platform::NativeStringView name) {
  return posix_join(folder, name);
}
#endif

}  // namespace tarvoke
