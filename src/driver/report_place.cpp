#include "driver/report_place.h"

#include "common/format.h"
#include "discovery/identity_key.h"
#include "driver/job_plan.h"
#include "platform/console.h"

namespace tarvoke {

std::optional<std::string> report_clash(const platform::NativeString& report, const InputList& inputs,
                                        const ArchiveSettings& settings, platform::Disk& disk) {
  const platform::NativeString report_key = comparable_key(place_key(report, disk));
  // Paths tell most spellings apart; identities catch a hard link, or a folder reached through
  // a bind mount, which no path resolution sees.
  const std::optional<PlaceIdentity> report_identity = place_identity(report, disk);
  const auto same_place = [&](const platform::NativeString& path, const platform::NativeString& key) {
    if (comparable_key(key) == report_key) return true;
    return report_identity && place_identity(path, disk) == report_identity;
  };
  for (std::size_t i = 0; i < inputs.files.size(); ++i) {
    const platform::NativeString& source = inputs.files[i];
    if (same_place(source, identity_key(source, disk))) {
      return format("TARVOKE_REPORT: {} is {}, a file to convert", platform::display_path(report),
                    platform::display_path(source));
    }
    const platform::NativeString target = planned_target(inputs, i, settings);
    if (same_place(target, place_key(target, disk))) {
      return format("TARVOKE_REPORT: {} is the PDF of {}", platform::display_path(report),
                    platform::display_path(source));
    }
  }
  return std::nullopt;
}

}  // namespace tarvoke
