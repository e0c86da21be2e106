/*
 * Builds the names a run writes beside a target and reads them back. The builders put a new last
 * component on the target's path, and parse_run_file_name takes those forms apart, so a changed
 * format string needs the same change in the parser. is_target_name relies on that parser to keep
 * the run's own files from passing as targets. The shared state is an atomic counter and a token
 * fixed on first use, so workers can call in without a lock.
 */
#include "conversion/file_names.h"

#include <atomic>
#include <random>

#include "common/format.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace tarvoke {

namespace {

std::atomic<std::uint64_t> name_counter{0};

// Empty text fails, so a name with nothing after its last dash, such as "~tarvoke-4242-.pdf", is
// not recognised.
bool all_of(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view digits = "0123456789";
constexpr std::string_view hex_digits = "0123456789abcdef";
constexpr std::size_t tag_length = 8;

// "{pid}.{tag}", or "{pid}" for the old form.
std::optional<RunFileName> token_of(std::string_view token, RunFileName::Kind kind) {
  const auto dot = token.find('.');
  if (dot == std::string_view::npos) {
    // Only temporaries and backups have an old form: "~tarvoke-4242-7.pdf" gives token "4242",
    // while "~tarvoke-4242.lock" gives nothing.
    if (kind == RunFileName::Kind::lock || !all_of(token, digits)) return std::nullopt;
    return RunFileName{kind, std::string(token), true};
  }
  const std::string_view pid = token.substr(0, dot);
  const std::string_view tag = token.substr(dot + 1);
  if (!all_of(pid, digits) || tag.size() != tag_length || !all_of(tag, hex_digits)) return std::nullopt;
  return RunFileName{kind, std::string(token), false};
}

platform::NativeString beside(platform::NativeStringView path, const std::string& name) {
  platform::NativeString result(path.substr(0, platform::file_name_start(path)));
  result += platform::native_from_utf8(name);
  return result;
}

}  // namespace

std::uint64_t draw_name_number() { return name_counter.fetch_add(1); }

platform::NativeString target_path_for(platform::NativeStringView source) {
  const std::size_t name_start = platform::file_name_start(source);
  const std::size_t last_dot = source.rfind(TARVOKE_NATIVE('.'));
  platform::NativeString target(source);
  // A dot in a folder's name must not count: "dir.v1/report" becomes "dir.v1/report.pdf", while
  // "a.b.pub" becomes "a.b.pdf".
  if (last_dot != platform::NativeStringView::npos && last_dot > name_start) {
    target.resize(last_dot + 1);
    target += TARVOKE_NATIVE("pdf");
  } else {
    target += TARVOKE_NATIVE(".pdf");
  }
  return target;
}

const std::string& run_token() {
  static const std::string token = [] {
    std::random_device random;
    const std::uint32_t tag = random();
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = format("{}.", platform::current_process_id());
    // Highest four bits first, leading zeros kept, so the tag has the eight digits token_of
    // demands: 0x1f is written "0000001f".
    for (int shift = 28; shift >= 0; shift -= 4) text += hex[(tag >> shift) & 0xF];
    return text;
  }();
  return token;
}

platform::NativeString temporary_path_for(platform::NativeStringView target) {
  return beside(target, format("~tarvoke-{}-{}.pdf", run_token(), draw_name_number()));
}

platform::NativeString backup_path_for(platform::NativeStringView target) {
  return beside(target, format("~tarvoke-backup-{}-{}.pdf", run_token(), draw_name_number()));
}

bool is_target_name(platform::NativeStringView name) {
  constexpr platform::NativeStringView ending = TARVOKE_NATIVE(".pdf");
  // The ending is compared exactly, so "A.PDF" is refused, and so is a bare ".pdf".
  if (name.size() <= ending.size() || !name.ends_with(ending)) return false;
#ifdef _WIN32
  // A drive, a stream or either separator would lead out of the folder.
  if (name.find_first_of(L"/\\:") != platform::NativeStringView::npos) return false;
#else
  if (name.find('/') != platform::NativeStringView::npos) return false;
#endif
  if (name.find(TARVOKE_NATIVE('\0')) != platform::NativeStringView::npos) return false;
  // Temporaries and backups end in ".pdf" too and pass every test above.
  return !parse_run_file_name(name);
}

platform::NativeString lock_path_beside(platform::NativeStringView target) {
  return beside(target, format("~tarvoke-{}.lock", run_token()));
}

std::optional<RunFileName> parse_run_file_name(platform::NativeStringView native) {
#ifdef _WIN32
  // Must outlive `name`, which is only a view into it.
  const std::string owned = platform::utf8_from_native(native);
  std::string_view name = owned;
#else
  std::string_view name = native;
#endif
  constexpr std::string_view prefix = "~tarvoke-";
  constexpr std::string_view backup = "backup-";
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  if (name.ends_with(".lock")) return token_of(name.substr(0, name.size() - 5), RunFileName::Kind::lock);
  if (!name.ends_with(".pdf")) return std::nullopt;
  name.remove_suffix(4);
  RunFileName::Kind kind = RunFileName::Kind::temporary;
  // Taken off before the split below; left on, "backup-4242" would fail as a process identifier.
  if (name.starts_with(backup)) {
    kind = RunFileName::Kind::backup;
    name.remove_prefix(backup.size());
  }
  // A token holds no dash, so the last one starts the number: "4242.9f3a01c7-3" splits into the
  // token and 3.
  const auto dash = name.rfind('-');
  if (dash == std::string_view::npos || !all_of(name.substr(dash + 1), digits)) return std::nullopt;
  return token_of(name.substr(0, dash), kind);
}

}  // namespace tarvoke
