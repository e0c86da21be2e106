#pragma once
// The text of the status line that tells a long run's progress.

#include <cstdint>
#include <string>

namespace tarvoke {

// "42s", "3m05s", "2h07m": whole seconds, and past an hour whole minutes.
std::string duration_text(double seconds);

// "[done/total] elapsed, about T left", the estimate from the pace so far; no estimate before
// the first file is done.
std::string progress_text(std::uint64_t done, std::uint64_t total, double elapsed_seconds);

}  // namespace tarvoke
