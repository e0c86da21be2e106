#include "driver/target_claims.h"

#include <unordered_map>

#include "discovery/identity_key.h"

namespace tarvoke {

std::vector<TargetClash> claim_targets(std::vector<Job>& jobs) {
  std::vector<TargetClash> clashes;
  // comparable key of a target -> the position of the job that claimed it
  std::unordered_map<platform::NativeString, std::size_t> claims;
  claims.reserve(jobs.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto [claim, fresh] = claims.try_emplace(comparable_key(jobs[i].target), kept);
    if (!fresh) {
      clashes.push_back(TargetClash{std::move(jobs[i].source), std::move(jobs[i].target), jobs[claim->second].source});
      continue;
    }
    if (kept != i) jobs[kept] = std::move(jobs[i]);
    ++kept;
  }
  jobs.resize(kept);
  return clashes;
}

}  // namespace tarvoke
