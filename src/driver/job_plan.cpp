#include "driver/job_plan.h"

#include "conversion/file_names.h"
#include "discovery/path_names.h"

namespace tarvoke {

std::uint64_t stable_path_hash(platform::NativeStringView below) {
#ifdef _WIN32
  std::string bytes = platform::utf8_from_native(below);
  for (char& byte : bytes) {
    if (byte == '\\') byte = '/';
  }
#else
  const std::string_view bytes = below;
#endif
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  // FNV's low bits mix poorly and a shard is picked by the remainder: fold the high half in.
  return hash ^ (hash >> 32);
}

bool in_shard(const FilePlace& place, const Shard& shard) {
  // Hashed with the PDF's name, not the source's: `x.pub` and `x.PUB`, which share a target,
  // then fall in one shard, where the first keeps the target and the other fails, instead of
  // two machines writing one PDF each unaware of the other.
  return stable_path_hash(target_path_for(place.below)) % shard.count == shard.index - 1;
}

platform::NativeString mirror_target(const platform::NativeString& output_folder, const FilePlace& place) {
  platform::NativeString path = output_folder;
  if (!place.operand_name.empty()) path = join_entry_path(path, place.operand_name);
  return target_path_for(join_entry_path(path, place.below));
}

platform::NativeString planned_target(const InputList& inputs, std::size_t index, const ArchiveSettings& settings) {
  return settings.output_folder ? mirror_target(*settings.output_folder, inputs.places[index])
                                : target_path_for(inputs.files[index]);
}

std::vector<Job> plan_jobs(const InputList& inputs, const ArchiveSettings& settings) {
  std::vector<Job> jobs;
  jobs.reserve(inputs.files.size());
  for (std::size_t i = 0; i < inputs.files.size(); ++i) {
    const FilePlace& place = inputs.places[i];
    if (settings.shard && !in_shard(place, *settings.shard)) continue;
    jobs.push_back(Job{inputs.files[i], planned_target(inputs, i, settings)});
  }
  return jobs;
}

bool looks_like_whole_pdf(const platform::FileEnds& ends) {
  return ends.head.starts_with("%PDF-") && ends.tail.find("%%EOF") != std::string::npos;
}

bool is_current(const Job& job, platform::Disk& disk) {
  const auto kind = disk.target_kind(job.target);
  if (!kind || *kind != platform::FileKind::regular) return false;
  const auto target_time = disk.modified_time(job.target);
  const auto source_time = disk.modified_time(job.source);
  if (!target_time || !source_time || *target_time < *source_time) return false;
  // Read last: only the PDFs that are new enough.
  const auto ends = disk.read_file_ends(job.target, pdf_end_window);
  return ends && looks_like_whole_pdf(*ends);
}

}  // namespace tarvoke
