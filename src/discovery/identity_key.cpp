#include "discovery/identity_key.h"

#include "discovery/path_names.h"
#include "platform/file_system.h"
#include "platform/windows_path_rules.h"

namespace tarvoke {

platform::NativeString identity_key(const platform::NativeString& path, platform::Disk& system) {
  // A file that vanished or cannot be opened is still compared, by the path it was found under.
  auto final = system.final_path(path);
  return final ? std::move(*final) : path;
}

platform::NativeString place_key(const platform::NativeString& path, platform::Disk& system) {
  auto absolute = system.absolute_path(path);
  const platform::NativeString whole = absolute ? std::move(*absolute) : path;
  if (auto final = system.final_path(whole)) return std::move(*final);
  const std::size_t name_start = platform::file_name_start(whole);
  if (name_start == 0 || name_start == whole.size()) return whole;
  // The folder without its last separator, unless that is a root ("/", "C:\\").
  platform::NativeString folder = whole.substr(0, name_start);
  if (folder.size() > 1 && folder[folder.size() - 2] != TARVOKE_NATIVE(':')) folder.pop_back();
  auto folder_final = system.final_path(folder);
  if (!folder_final) return whole;
  return join_entry_path(*folder_final, whole.substr(name_start));
}

std::optional<PlaceIdentity> place_identity(const platform::NativeString& path, platform::Disk& system) {
  if (auto file = system.file_identity(path)) return PlaceIdentity{*file, {}};
  auto absolute = system.absolute_path(path);
  const platform::NativeString whole = absolute ? std::move(*absolute) : path;
  const std::size_t name_start = platform::file_name_start(whole);
  if (name_start == 0 || name_start == whole.size()) return std::nullopt;
  auto folder = system.file_identity(whole.substr(0, name_start));
  if (!folder) return std::nullopt;
  return PlaceIdentity{*folder, comparable_key(whole.substr(name_start))};
}

platform::NativeString comparable_key(const platform::NativeString& key) {
#ifdef _WIN32
  return platform::windows_comparable_key(key);
#else
  return key;
#endif
}

}  // namespace tarvoke
