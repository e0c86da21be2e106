#pragma once
// Input discovery: command-line operands in, the ordered .pub files and the rejected entries out.

#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/native_string.h"

namespace tarvoke {

// A path that was not taken, in the form in which it was reached, and why.
struct RejectedEntry {
  platform::NativeString path;
  std::string reason;

  bool operator==(const RejectedEntry&) const = default;
};

struct InputList {
  // Absolute paths of the accepted .pub files, in the order found.
  std::vector<platform::NativeString> files;
  // Every path not taken, in the order met.
  std::vector<RejectedEntry> rejected;
};

// Classifies each operand in order: files are checked, folders walked depth first. Never fails;
// whatever cannot be taken becomes a rejected entry.
InputList discover_inputs(const std::vector<platform::NativeString>& operands);
InputList discover_inputs(const std::vector<platform::NativeString>& operands, platform::Disk& system);

// Drops every path whose identity key was met earlier in the list; the rest keep their order,
// so each file stays at the place of its first occurrence.
void dedupe_files(std::vector<platform::NativeString>& files);
void dedupe_files(std::vector<platform::NativeString>& files, platform::Disk& system);

}  // namespace tarvoke
