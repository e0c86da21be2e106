#include "driver/server_folders.h"

#include <algorithm>
#include <set>

namespace tarvoke {

namespace {

// Whether `folder` lies beneath `root` (not `root` itself): the next character after `root`
// in `folder` is a separator, or `root` ends with one (the root of a file system).
bool beneath(const platform::NativeString& folder, const platform::NativeString& root) {
  if (folder.size() <= root.size() || folder.compare(0, root.size(), root) != 0) return false;
  return platform::file_name_start(root) == root.size() ||
         platform::file_name_start(folder.substr(0, root.size() + 1)) == root.size() + 1;
}

// The folder that holds `path`, without its last separator; the root keeps its own.
platform::NativeString folder_of(const platform::NativeString& path) {
  const std::size_t start = platform::file_name_start(path);
  if (start == 0) return {};
  return path.substr(0, start == 1 ? 1 : start - 1);
}

}  // namespace

std::vector<platform::NativeString> outermost_folders(const std::vector<platform::NativeString>& folders) {
  std::vector<platform::NativeString> kept;
  for (const platform::NativeString& folder : folders) {
    const bool covered = std::any_of(kept.begin(), kept.end(), [&](const platform::NativeString& root) {
      return root == folder || beneath(folder, root);
    });
    if (covered) continue;
    std::erase_if(kept, [&](const platform::NativeString& root) { return beneath(root, folder); });
    kept.push_back(folder);
  }
  return kept;
}

platform::ServerFolders server_folders(const std::vector<Job>& jobs,
                                       const std::optional<platform::NativeString>& output_folder, platform::Disk& disk) {
  std::vector<platform::NativeString> read;
  std::vector<platform::NativeString> write;
  // Each source is resolved itself (a file may be a link out of its folder); the targets of a
  // folder share it, which is resolved once.
  std::set<platform::NativeString> target_folders;
  for (const Job& job : jobs) {
    if (const auto source = disk.final_path(job.source)) {
      if (auto folder = folder_of(*source); !folder.empty()) read.push_back(std::move(folder));
    }
    target_folders.insert(folder_of(job.target));
  }
  for (const platform::NativeString& target_folder : target_folders) {
    if (const auto folder = disk.final_path(target_folder)) write.push_back(*folder);
  }
  if (output_folder) {
    if (const auto folder = disk.final_path(*output_folder)) write.push_back(*folder);
  }
  return platform::ServerFolders{outermost_folders(read), outermost_folders(write)};
}

}  // namespace tarvoke
