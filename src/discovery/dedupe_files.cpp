#include <unordered_set>

#include "discovery/discovery.h"
#include "discovery/identity_key.h"

namespace tarvoke {

void dedupe_files(std::vector<platform::NativeString>& files, platform::Disk& system) {
  std::unordered_set<platform::NativeString> seen;
  seen.reserve(files.size());
  std::size_t kept = 0;
  for (auto& path : files) {
    if (!seen.insert(comparable_key(identity_key(path, system))).second) continue;
    if (&files[kept] != &path) files[kept] = std::move(path);
    ++kept;
  }
  files.resize(kept);
}

void dedupe_files(std::vector<platform::NativeString>& files) { dedupe_files(files, platform::system_disk()); }

}  // namespace tarvoke
