#include "driver/target_claims.h"

#include <unordered_map>

#include "conversion/file_names.h"
#include "discovery/identity_key.h"

namespace tarvoke {

std::vector<TargetClash> claim_targets(std::vector<platform::NativeString>& files) {
  std::vector<TargetClash> clashes;
  // comparable key of a target -> the position of the source that claimed it
  std::unordered_map<platform::NativeString, std::size_t> claims;
  claims.reserve(files.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    platform::NativeString target = target_path_for(files[i]);
    const auto [claim, fresh] = claims.try_emplace(comparable_key(target), kept);
    if (!fresh) {
      clashes.push_back(TargetClash{std::move(files[i]), std::move(target), files[claim->second]});
      continue;
    }
    if (kept != i) files[kept] = std::move(files[i]);
    ++kept;
  }
  files.resize(kept);
  return clashes;
}

}  // namespace tarvoke
