#include "conversion/replace_target.h"

#include "common/format.h"
#include "conversion/file_names.h"
#include "platform/file_system.h"

namespace tarvoke {

namespace {

class RealDisk final : public ReplacementDisk {
 public:
  Expected<std::uint64_t, platform::SystemError> file_size(const platform::NativeString& path) override {
    return platform::file_size(path);
  }
  Expected<Ok, platform::SystemError> rename_replacing(const platform::NativeString& from,
                                                      const platform::NativeString& to) override {
    return platform::rename_replacing(from, to);
  }
  Expected<Ok, platform::SystemError> delete_file(const platform::NativeString& path) override {
    return platform::delete_file(path);
  }
};

Unexpected<std::string> could_not_replace(const platform::NativeString& target, const std::string& cause) {
  return unexpected(format("could not replace {}: {}", platform::display_path(target), cause));
}

}  // namespace

ReplacementDisk& real_disk() {
  static RealDisk disk;
  return disk;
}

Expected<Ok, std::string> replace_target(const platform::NativeString& temporary, const platform::NativeString& target,
                                         ReplacementDisk& disk) {
  // Any failure of the query, whatever its cause, counts as "no PDF there yet".
  if (!disk.file_size(target)) {
    if (auto moved = disk.rename_replacing(temporary, target); !moved) {
      return could_not_replace(target, moved.error().text);
    }
    return Ok{};
  }

  const platform::NativeString backup = backup_path_for(target);
  (void)disk.delete_file(backup);  // a stale file of that name; usually there is none
  if (auto aside = disk.rename_replacing(target, backup); !aside) {
    return could_not_replace(target, aside.error().text);
  }

  auto moved_in = disk.rename_replacing(temporary, target);
  if (moved_in) {
    (void)disk.delete_file(backup);  // if this fails, the old PDF stays under the backup name
    return Ok{};
  }

  auto restored = disk.rename_replacing(backup, target);
  if (restored) return could_not_replace(target, moved_in.error().text);
  return could_not_replace(
      target, format("replacement failed: {}; restoring the previous PDF also failed: {}; previous PDF remains at {}",
                     moved_in.error().text, restored.error().text, platform::display_path(backup)));
}

}  // namespace tarvoke
