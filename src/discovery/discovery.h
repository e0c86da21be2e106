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

// Where a file sits relative to the operand that led to it, which is what a mirror tree of
// the inputs is built from.
struct FilePlace {
  // The last component of the folder operand's absolute form; empty for a file operand and
  // for a folder that has none (the root).
  platform::NativeString operand_name;
  // The path below the folder operand, joined by this system's rule; a file operand's own name.
  platform::NativeString below;

  bool operator==(const FilePlace&) const = default;
};

struct InputList {
  // Absolute paths of the accepted .pub files, in the order found.
  std::vector<platform::NativeString> files;
  // The place of each of `files`, at the same position.
  std::vector<FilePlace> places;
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
// The same for a whole list, whose places go with their files.
void dedupe_inputs(InputList& list, platform::Disk& system = platform::system_disk());

}  // namespace tarvoke
