#pragma once
// The settings for whole archives: skip what is current, write into an output folder, keep a
// report, take one shard. Read once per run, before anything is discovered.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "platform/disk.h"
#include "platform/native_string.h"

namespace tarvoke {

// Shard `index` of `count`, 1 <= index <= count.
struct Shard {
  std::uint64_t index = 1;
  std::uint64_t count = 1;

  bool operator==(const Shard&) const = default;
};

struct ArchiveSettings {
  bool skip_current = false;
  std::optional<platform::NativeString> output_folder;  // absolute
  std::optional<platform::NativeString> report;         // as given
  std::optional<Shard> shard;
};

// "I/N" with decimal numbers and 1 <= I <= N; nothing otherwise.
std::optional<Shard> parse_shard(std::string_view text);

// An unreadable TARVOKE_SKIP_CURRENT or TARVOKE_REPORT is a warning, and the run goes on without. An output folder
// or a shard that cannot be used is an error, the whole line to show: guessing there would
// write where the user did not ask, or convert what another machine converts.
Expected<ArchiveSettings, std::string> load_archive_settings(platform::Disk& disk = platform::system_disk());

}  // namespace tarvoke
