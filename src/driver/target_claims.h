#pragma once
// Two sources of one run must not write the same PDF: `x.pub`, `x.PUB` and `x.Pub` in one
// folder of a case-sensitive file system all have the target `x.pdf`, and under an output
// folder so do `a/x.pub` and `b/x.pub` given as two file operands. The first source in run
// order keeps its target; each later one fails before any worker starts, so which PDF is
// written never depends on timing.

#include <vector>

#include "platform/native_string.h"
#include "supervision/job_queue.h"

namespace tarvoke {

struct TargetClash {
  platform::NativeString source;
  platform::NativeString target;
  platform::NativeString claimed_by;  // the earlier source with the same target
};

// Removes from `jobs` every job whose target an earlier one claimed and gives those, in
// order; the rest keep theirs.
std::vector<TargetClash> claim_targets(std::vector<Job>& jobs);

}  // namespace tarvoke
