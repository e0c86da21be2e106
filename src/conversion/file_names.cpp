#include "conversion/file_names.h"

#include <atomic>

#include "common/format.h"
#include "platform/process.h"

namespace tarvoke {

namespace {

std::atomic<std::uint64_t> name_counter{0};

bool is_separator(platform::NativeChar c) {
#ifdef _WIN32
  return c == L'\\' || c == L'/';
#else
  return c == '/';
#endif
}

// Where the file name starts: after the last separator.
std::size_t file_name_start(platform::NativeStringView path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1])) return i;
  }
  return 0;
}

platform::NativeString beside(platform::NativeStringView path, const std::string& name) {
  platform::NativeString result(path.substr(0, file_name_start(path)));
  result += platform::native_from_utf8(name);
  return result;
}

}  // namespace

std::uint64_t draw_name_number() { return name_counter.fetch_add(1); }

platform::NativeString target_path_for(platform::NativeStringView source) {
  const std::size_t name_start = file_name_start(source);
  const std::size_t last_dot = source.rfind(TARVOKE_NATIVE('.'));
  platform::NativeString target(source);
  if (last_dot != platform::NativeStringView::npos && last_dot > name_start) {
    target.resize(last_dot + 1);
    target += TARVOKE_NATIVE("pdf");
  } else {
    target += TARVOKE_NATIVE(".pdf");
  }
  return target;
}

platform::NativeString temporary_path_for(platform::NativeStringView source) {
  return beside(source, format("~tarvoke-{}-{}.pdf", platform::current_process_id(), draw_name_number()));
}

platform::NativeString backup_path_for(platform::NativeStringView target) {
  return beside(target, format("~tarvoke-backup-{}-{}.pdf", platform::current_process_id(), draw_name_number()));
}

}  // namespace tarvoke
