#include "discovery/classify_path.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/format.h"
#include "discovery/path_names.h"

namespace tarvoke {

namespace {

using platform::FileKind;
using platform::NativeString;
using platform::SystemError;

// What a special file is, in the words of its reason; nothing for every other kind, a target
// that cannot be reached included.
const char* special_file_name(std::optional<FileKind> kind) {
  if (!kind) return nullptr;
  switch (*kind) {
    case FileKind::fifo: return "a FIFO";
    case FileKind::socket: return "a socket";
    case FileKind::character_device: return "a character device";
    case FileKind::block_device: return "a block device";
    default: return nullptr;
  }
}

// Classifying a folder walks it, and the walk hands each entry back to be classified. That
// recursion is kept on a work list of its own instead of the call stack, so that a tree as deep
// as paths allow cannot exhaust the thread's stack; the order stays depth first, each entry
// done, subfolders included, before the next one is taken.
//
// A folder is read whole when it is entered, keeping only the entries that may matter, and its
// handle is closed before any of them is classified: a walk then holds one open directory at a
// time, whatever its depth, instead of one per level, which a deep tree would run out of.
class Classifier {
 public:
  Classifier(platform::Disk& system, std::vector<NativeString>& files, std::vector<RejectedEntry>& rejected,
             const NativeString& operand, std::vector<FilePlace>* places)
      : system_(system), files_(files), rejected_(rejected), operand_(operand), places_(places) {}

  void classify(const NativeString& path);
  void enter_folder(const NativeString& folder);
  void finish();

 private:
  struct Folder {
    std::size_t path_length;  // this folder's path is path_.substr(0, path_length)
    std::vector<NativeString> names;  // entries to hand over, in name order
    std::size_t next = 0;
    std::optional<SystemError> failure;  // what ended the enumeration after `names`
  };

  void reject(const NativeString& path, std::string reason) { rejected_.push_back({path, std::move(reason)}); }
  bool may_matter(const NativeString& folder, const platform::DirectoryEntry& entry);
  FilePlace place_of(const NativeString& path);

  platform::Disk& system_;
  std::vector<NativeString>& files_;
  std::vector<RejectedEntry>& rejected_;
  const NativeString& operand_;
  std::vector<FilePlace>* places_;
  std::optional<NativeString> operand_name_;  // worked out once, for the first file below it
  // The path of the innermost folder being walked; every outer folder's path is a prefix of
  // it, since an entry path is its folder's path with the name appended.
  NativeString path_;
  std::vector<Folder> folders_;
};

void Classifier::classify(const NativeString& path) {
  const auto own = system_.own_kind(path);
  if (!own) {
    reject(path, format("cannot access: {}", own.error().text));
    return;
  }
  // A failed target query is not reported: it only means the target is neither a folder nor
  // a file, which ends in "file not found" below (a special file is named there instead).
  std::optional<FileKind> target_kind;
  if (*own != FileKind::link && platform::non_link_is_its_own_target) {
    target_kind = *own;
  } else if (const auto target = system_.target_kind(path)) {
    target_kind = *target;
  }
  if (*own == FileKind::link && target_kind == FileKind::directory) {
    // Never followed, so a link cannot lead the walk in a circle.
    reject(path, "directory link or junction skipped");
    return;
  }
  if (target_kind == FileKind::directory) {
    enter_folder(path);
    return;
  }
  if (target_kind == FileKind::regular) {
    // A link is judged by its own name and listed under its own path.
    if (!is_pub_path(path)) {
      reject(path, "not a .pub file");
      return;
    }
    auto absolute = system_.absolute_path(path);
    if (!absolute) {
      reject(path, format("cannot resolve path: {}", absolute.error().text));
      return;
    }
    if (places_ != nullptr) places_->push_back(place_of(path));
    files_.push_back(std::move(*absolute));
    return;
  }
  if (const char* what = special_file_name(target_kind)) {
    reject(path, format("not a file: {}", what));
    return;
  }
  reject(path, "file not found");
}

bool Classifier::may_matter(const NativeString& folder, const platform::DirectoryEntry& entry) {
  if (has_pub_extension(platform::NativeStringView(entry.name))) return true;
  std::optional<FileKind> kind = entry.kind;
  if (!kind) {
    // The enumeration did not say: ask once. An entry gone by now matters only if its name
    // would have been taken, and classify_path then reports it as gone.
    const auto own = system_.own_kind(join_entry_path(folder, entry.name));
    if (own) kind = *own;
  }
  if (kind == FileKind::directory) return true;
  // A link is judged by its own name, as every other entry is: one without a .pub name is no
  // input, whatever it leads to, unless it leads to a folder, which is reported as not entered.
  if (kind == FileKind::link) {
    const auto target = system_.target_kind(join_entry_path(folder, entry.name));
    return target && *target == FileKind::directory;
  }
  return false;
}

void Classifier::enter_folder(const NativeString& folder) {
  auto stream = system_.open_directory(folder);
  if (!stream) {
    reject(folder, format("cannot read directory: {}", stream.error().text));
    return;
  }
  Folder read{folder.size(), {}, 0, std::nullopt};
  for (;;) {
    auto entry = (*stream)->next();
    if (!entry) {
      read.failure = std::move(entry).error();
      break;
    }
    if (!*entry) break;
    if (may_matter(folder, **entry)) read.names.push_back(std::move((*entry)->name));
  }
  stream->reset();
  // File systems list a folder in an order of their own (ext4 by hash), which may change from
  // one run to the next: in name order the lines come in the same order every time, and the
  // same one of several names of a file comes first and is kept.
  std::sort(read.names.begin(), read.names.end(), entry_name_before);
  path_ = folder;
  folders_.push_back(std::move(read));
}

void Classifier::finish() {
  while (!folders_.empty()) {
    Folder& folder = folders_.back();
    if (folder.next < folder.names.size()) {
      const NativeString entry_path = join_entry_path(path_, folder.names[folder.next]);
      NativeString().swap(folder.names[folder.next]);  // handed over: its memory is not needed
      ++folder.next;
      classify(entry_path);  // may enter a subfolder, which invalidates `folder`
      continue;
    }
    if (folder.failure) reject(path_, format("directory entry error: {}", folder.failure->text));
    folders_.pop_back();
    path_.resize(folders_.empty() ? 0 : folders_.back().path_length);
  }
}

bool is_separator(platform::NativeChar c) {
#ifdef _WIN32
  return c == L'\\' || c == L'/';
#else
  return c == '/';
#endif
}

// The last component of an absolute folder path. A root has none: on Windows a drive ("C:")
// or a bare share prefix is no folder name a mirror tree could hold.
NativeString folder_name(NativeString absolute) {
  while (!absolute.empty() && is_separator(absolute.back())) absolute.pop_back();
  NativeString name = absolute.substr(platform::file_name_start(absolute));
#ifdef _WIN32
  if (name.find(L':') != NativeString::npos || name == L"?" || name == L".") return {};
#endif
  return name;
}

FilePlace Classifier::place_of(const NativeString& path) {
  if (path == operand_) return FilePlace{{}, path.substr(platform::file_name_start(path))};
  if (!operand_name_) {
    // The operand was resolved a moment ago to be walked; should it fail now, the files still
    // go below the output folder, only without the folder's name above them.
    const auto absolute = system_.absolute_path(operand_);
    operand_name_ = absolute ? folder_name(*absolute) : NativeString();
  }
  // Every walked path is the operand, as given, with entry names joined on.
  std::size_t start = operand_.size();
  while (start < path.size() && is_separator(path[start])) ++start;
  return FilePlace{*operand_name_, path.substr(start)};
}

}  // namespace

void classify_path(const NativeString& path, std::vector<NativeString>& files, std::vector<RejectedEntry>& rejected,
                   platform::Disk& system, std::vector<FilePlace>* places) {
  Classifier classifier(system, files, rejected, path, places);
  classifier.classify(path);
  classifier.finish();
}

}  // namespace tarvoke
