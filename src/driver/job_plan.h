#pragma once
// From the files found to the jobs of this run: which files this shard takes, and where each
// one's PDF goes (beside its source, or in the mirror tree under the output folder).

#include <cstdint>
#include <vector>

#include "discovery/discovery.h"
#include "driver/archive_settings.h"
#include "platform/disk.h"
#include "supervision/job_queue.h"

namespace tarvoke {

// A hash of a file's path below its operand that every machine and every run computes alike:
// FNV-1a over the path's UTF-8 bytes (its bytes as they are on POSIX), separators taken as '/'.
std::uint64_t stable_path_hash(platform::NativeStringView below);

// By the hash of the file's path below its operand with the PDF's extension in place of its own.
bool in_shard(const FilePlace& place, const Shard& shard);

// The PDF's path in the mirror tree: the folder, the operand folder's name, the path below it.
platform::NativeString mirror_target(const platform::NativeString& output_folder, const FilePlace& place);

// Where the PDF of file `index` of `inputs` goes, whichever shard takes it.
platform::NativeString planned_target(const InputList& inputs, std::size_t index, const ArchiveSettings& settings);

// The jobs for the files this run takes, in the order found.
std::vector<Job> plan_jobs(const InputList& inputs, const ArchiveSettings& settings);

// Whether `ends` (read_file_ends) are those of a whole PDF: it starts with "%PDF-" and has its
// "%%EOF" in its last kilobyte. An empty file, a PDF cut short and anything else are not.
inline constexpr std::size_t pdf_end_window = 1024;
bool looks_like_whole_pdf(const platform::FileEnds& ends);

// An existing target that is a file, a whole PDF, and not older than its source. Any question
// the disk cannot answer makes the job not current: converting again is the safe mistake.
bool is_current(const Job& job, platform::Disk& disk = platform::system_disk());

}  // namespace tarvoke
