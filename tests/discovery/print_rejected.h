#pragma once
// Shows a rejected entry readably in a failed expectation.

#include <ostream>

#include "discovery/discovery.h"

namespace tarvoke {

inline void PrintTo(const RejectedEntry& entry, std::ostream* out) {
  *out << "(\"" << entry.path << "\", \"" << entry.reason << "\")";
}

}  // namespace tarvoke
