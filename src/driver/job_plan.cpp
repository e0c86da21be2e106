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

std::vector<Job> plan_jobs(const InputList& inputs, const ArchiveSettings& settings) {
  std::vector<Job> jobs;
  jobs.reserve(inputs.files.size());
  for (std::size_t i = 0; i < inputs.files.size(); ++i) {
    const FilePlace& place = inputs.places[i];
    if (settings.shard && !in_shard(place, *settings.shard)) continue;
    platform::NativeString target =
        settings.output_folder ? mirror_target(*settings.output_folder, place) : target_path_for(inputs.files[i]);
    jobs.push_back(Job{inputs.files[i], std::move(target)});
  }
  return jobs;
}

bool is_current(const Job& job, platform::Disk& disk) {
  const auto kind = disk.target_kind(job.target);
  if (!kind || *kind != platform::FileKind::regular) return false;
  const auto target_time = disk.modified_time(job.target);
  const auto source_time = disk.modified_time(job.source);
  return target_time && source_time && *target_time >= *source_time;
}

}  // namespace tarvoke
