/*
 * Drops repeated files by identity key instead of path text. Deciding and removing are separate
 * steps, so that one set of marks can be applied to several parallel vectors.
 */
#include <unordered_set>

#include "discovery/discovery.h"
#include "discovery/identity_key.h"

namespace tarvoke {

namespace {

// Whether each file is the first of its identity, position by position.
std::vector<bool> first_occurrences(const std::vector<platform::NativeString>& files, platform::Disk& system) {
  std::unordered_set<platform::NativeString> seen;
  seen.reserve(files.size());
  std::vector<bool> first;
  first.reserve(files.size());
  // insert reports true only for a new key: keys A, B, A give true, true, false.
  for (const auto& path : files) first.push_back(seen.insert(comparable_key(identity_key(path, system))).second);
  return first;
}

template <class T>
void keep_marked(std::vector<T>& items, const std::vector<bool>& keep) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!keep[i]) continue;
    // The check avoids moving an item onto itself, which could empty it.
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
}

}  // namespace

void dedupe_files(std::vector<platform::NativeString>& files, platform::Disk& system) {
  keep_marked(files, first_occurrences(files, system));
}

void dedupe_inputs(InputList& list, platform::Disk& system) {
  // The marks are taken before `files` shrinks, and `places` must be as long as `files` was.
  const std::vector<bool> keep = first_occurrences(list.files, system);
  keep_marked(list.files, keep);
  keep_marked(list.places, keep);
}

void dedupe_files(std::vector<platform::NativeString>& files) { dedupe_files(files, platform::system_disk()); }

}  // namespace tarvoke
