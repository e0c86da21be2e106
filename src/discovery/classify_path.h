#pragma once
// Classification of one path, and the walk of a folder that hands its entries back to it.

#include <vector>

#include "discovery/discovery.h"
#include "platform/disk.h"
#include "platform/native_string.h"

namespace tarvoke {

// Appends to `files` the absolute form of `path` when it leads to a regular file that passes
// the .pub test, walks it when it is a folder (and not a link), and otherwise appends the
// reason it was not taken to `rejected`. Never fails as a whole. With `places`, appends there the
// place of each file it appends, `path` being the operand.
void classify_path(const platform::NativeString& path, std::vector<platform::NativeString>& files,
                   std::vector<RejectedEntry>& rejected, platform::Disk& system = platform::system_disk(),
                   std::vector<FilePlace>* places = nullptr);

}  // namespace tarvoke
