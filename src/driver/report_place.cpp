/*
 * Tells whether the report's path would hit a source or a planned PDF, by comparing keys with
 * links followed instead of the paths as given.
 */
#include "driver/report_place.h"

#include "common/format.h"
#include "discovery/identity_key.h"
#include "driver/job_plan.h"
#include "platform/console.h"

namespace tarvoke {

std::optional<std::string> report_clash(const platform::NativeString& report, const InputList& inputs,
                                        const ArchiveSettings& settings, platform::Disk& disk) {
  // The report may not exist yet, so it is keyed by place, once for the whole loop.
  const platform::NativeString report_key = comparable_key(place_key(report, disk));
  for (std::size_t i = 0; i < inputs.files.size(); ++i) {
    const platform::NativeString& source = inputs.files[i];
    if (comparable_key(identity_key(source, disk)) == report_key) {
      return format("TARVOKE_REPORT: {} is {}, a file to convert", platform::display_path(report),
                    platform::display_path(source));
    }
    // A PDF not made yet is keyed through its folder, so a report and a target that are both
    // `out/a.pdf` match before either exists.
    if (comparable_key(place_key(planned_target(inputs, i, settings), disk)) == report_key) {
      return format("TARVOKE_REPORT: {} is the PDF of {}", platform::display_path(report),
                    platform::display_path(source));
    }
  }
  return std::nullopt;
}

}  // namespace tarvoke
