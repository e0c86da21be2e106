#pragma once
// Where the report may not go: onto a file the run converts, which opening the report would
// empty into CSV, or onto the PDF of one, which the report would stand in for (counted current)
// or the new PDF would be renamed over. Files are compared by identity, as duplicates are, so
// a link or another spelling of the same path is caught too.

#include <optional>
#include <string>

#include "discovery/discovery.h"
#include "driver/archive_settings.h"
#include "platform/disk.h"

namespace tarvoke {

// The error line's text (without "error: "), or nothing when the report may be written where
// it is set. Every file found counts, and its PDF, whichever shard takes it.
std::optional<std::string> report_clash(const platform::NativeString& report, const InputList& inputs,
                                        const ArchiveSettings& settings, platform::Disk& disk = platform::system_disk());

}  // namespace tarvoke
