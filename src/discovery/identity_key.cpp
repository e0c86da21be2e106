#include "discovery/identity_key.h"

#include "platform/windows_path_rules.h"

namespace tarvoke {

platform::NativeString identity_key(const platform::NativeString& path, platform::Disk& system) {
  // A file that vanished or cannot be opened is still compared, by the path it was found under.
  auto final = system.final_path(path);
  return final ? std::move(*final) : path;
}

platform::NativeString comparable_key(const platform::NativeString& key) {
#ifdef _WIN32
  return platform::windows_comparable_key(key);
#else
  return key;
#endif
}

}  // namespace tarvoke
