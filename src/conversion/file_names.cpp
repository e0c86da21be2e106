#include "conversion/file_names.h"

#include <atomic>

#include "common/format.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace tarvoke {

namespace {

std::atomic<std::uint64_t> name_counter{0};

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
  if (last_dot != platform::NativeStringView::npos && last_dot > name_start) {
    target.resize(last_dot + 1);
    target += TARVOKE_NATIVE("pdf");
  } else {
    target += TARVOKE_NATIVE(".pdf");
  }
  return target;
}

platform::NativeString temporary_path_for(platform::NativeStringView target) {
  return beside(target, format("~tarvoke-{}-{}.pdf", platform::current_process_id(), draw_name_number()));
}

platform::NativeString backup_path_for(platform::NativeStringView target) {
  return beside(target, format("~tarvoke-backup-{}-{}.pdf", platform::current_process_id(), draw_name_number()));
}

}  // namespace tarvoke
