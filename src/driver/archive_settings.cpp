#include "driver/archive_settings.h"

#include "common/format.h"
#include "common/unicode.h"
#include "driver/run_config.h"
#include "platform/console.h"
#include "platform/environment.h"

namespace tarvoke {

namespace {

// A value set to the empty string counts as not set, as it does for the numbers.
std::optional<std::string> text_setting(std::string_view name) {
  auto value = platform::environment_value(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// The environment hands values over as UTF-8 with U+FFFD for what was not; a path that lost
// bytes that way would name another file.
bool lost_bytes(std::string_view utf8) { return utf8.find("\xEF\xBF\xBD") != std::string_view::npos; }

Expected<std::optional<platform::NativeString>, std::string> path_setting(std::string_view name, platform::Disk& disk,
                                                                          bool absolute) {
  const auto value = text_setting(name);
  if (!value) return std::optional<platform::NativeString>();
  if (lost_bytes(*value)) {
    return unexpected(format("{}=\"{}\" is not a path this program can read", name, utf8_single_line(*value)));
  }
  platform::NativeString path = platform::native_from_utf8(*value);
  if (!absolute) return std::optional<platform::NativeString>(std::move(path));
  auto resolved = disk.absolute_path(path);
  if (!resolved) {
    return unexpected(format("{}=\"{}\" cannot be resolved: {}", name, utf8_single_line(*value), resolved.error().text));
  }
  return std::optional<platform::NativeString>(std::move(resolved).value());
}

}  // namespace

std::optional<Shard> parse_shard(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto index = parse_unsigned_decimal(text.substr(0, slash));
  const auto count = parse_unsigned_decimal(text.substr(slash + 1));
  if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
  return Shard{*index, *count};
}

Expected<ArchiveSettings, std::string> load_archive_settings(platform::Disk& disk) {
  ArchiveSettings settings;

  auto skip = env_number("TARVOKE_SKIP_CURRENT");
  if (!skip) {
    platform::print_err("warning: {}=\"{}\" cannot be read as a number; using {}\n", "TARVOKE_SKIP_CURRENT",
                        utf8_single_line(skip.error()), 0);
  } else {
    settings.skip_current = skip->value_or(0) != 0;
  }

  auto output = path_setting("TARVOKE_OUTPUT_DIR", disk, true);
  if (!output) return unexpected(std::move(output).error());
  settings.output_folder = std::move(*output);
  if (settings.output_folder) {
    // A missing folder is made as files need it; something else of that name is never used.
    const auto kind = disk.target_kind(*settings.output_folder);
    if (kind && *kind != platform::FileKind::directory) {
      return unexpected(format("TARVOKE_OUTPUT_DIR: {} exists and is not a folder",
                               platform::display_path(*settings.output_folder)));
    }
    // A link that leads nowhere: no folder can be made in its place, so every file would fail.
    const auto own = disk.own_kind(*settings.output_folder);
    if (!kind && own && *own == platform::FileKind::link) {
      return unexpected(format("TARVOKE_OUTPUT_DIR: {} is a link to a folder that does not exist",
                               platform::display_path(*settings.output_folder)));
    }
  }

  // A run without its report still converts: the lines say what it did.
  auto report = path_setting("TARVOKE_REPORT", disk, false);
  if (report) {
    settings.report = std::move(*report);
  } else {
    platform::print_err("warning: {}; no report is written\n", report.error());
  }

  if (const auto shard = text_setting("TARVOKE_SHARD")) {
    settings.shard = parse_shard(*shard);
    if (!settings.shard) {
      return unexpected(format("TARVOKE_SHARD=\"{}\" is not I/N with 1 <= I <= N", utf8_single_line(*shard)));
    }
  }
  return settings;
}

}  // namespace tarvoke
