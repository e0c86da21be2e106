#include "pubserver/server/rendering_folders.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "render/fonts/font_config.h"

namespace pubserver {

namespace {

// Walks one of fontconfig's string lists, which it owns and frees.
template <typename Take>
void each_string(FcStrList* list, Take take) {
  if (list == nullptr) return;
  while (const FcChar8* text = FcStrListNext(list)) take(reinterpret_cast<const char*>(text));
  FcStrListDone(list);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The suppression files the sanitizers' options name: LeakSanitizer reads its own only when it
// looks for leaks, at the process's end, long after the process confined itself, and ends the
// process when it cannot. Options are separated by ':' or white space; a value may be quoted.
std::vector<std::string> sanitizer_suppression_files() {
  constexpr std::string_view separators = ": \t\n\r";
  constexpr std::string_view name = "suppressions=";
  std::vector<std::string> files;
  for (const char* variable : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* options = std::getenv(variable);
    std::string_view rest = options != nullptr ? options : "";
    while (!rest.empty()) {
      if (separators.find(rest.front()) != std::string_view::npos) {
        rest.remove_prefix(1);
        continue;
      }
      const std::size_t equals = rest.find('=');
      if (equals == std::string_view::npos) break;
      const bool wanted = rest.substr(0, equals + 1) == name;
      rest.remove_prefix(equals + 1);
      std::string_view value;
      if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
        const std::size_t close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos) break;
        value = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
      } else {
        value = rest.substr(0, rest.find_first_of(separators));
        rest.remove_prefix(value.size());
      }
      if (wanted && !value.empty()) files.emplace_back(value);
    }
  }
  return files;
}
#endif

}  // namespace

FileAccess rendering_file_access() {
  FileAccess access;
  // The system's own files: libraries loaded on demand and their data. Of /etc only what
  // rendering reads: fontconfig's configuration (its folder, listed again when a configuration
  // is made for a document's embedded fonts), the loader's cache for libraries loaded on
  // demand, and the time zone a PDF's date is written in; never the rest, which holds the
  // system's secrets (/etc/shadow, keys, credentials of services).
  access.read = {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/var/cache/fontconfig",
                 "/etc/fonts", "/etc/ld.so.cache", "/etc/localtime"};
  // The fonts of the configuration rendering uses (the system's and the user's, with ours
  // after them) and the caches it reads them from; a configuration made again later, for a
  // document's embedded fonts, reads the same files. Writing a cache is refused: fontconfig
  // then scans the font again, and renders the same.
  if (FcConfig* config = shared_font_config()) {
    each_string(FcConfigGetFontDirs(config), [&](const char* folder) { access.read.emplace_back(folder); });
    each_string(FcConfigGetCacheDirs(config), [&](const char* folder) { access.read.emplace_back(folder); });
    each_string(FcConfigGetConfigFiles(config), [&](const char* file) { access.read.emplace_back(file); });
  }
  if (const auto ours = font_substitutes_file()) access.read.push_back(ours->string());
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) access.read.push_back(program.parent_path().string());
  // Its own maps, status and threads (the C library, GLib and the sanitizers read them);
  // /proc/self leads to this process's folder, and no other process's.
  access.read.emplace_back("/proc/self");
  // The C library's allocator asks whether memory is overcommitted before it gives any back.
  access.read.emplace_back("/proc/sys/vm/overcommit_memory");
  access.read.emplace_back("/dev/urandom");
  access.read.emplace_back("/dev/random");
  access.read_write.emplace_back("/dev/null");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  for (std::string& file : sanitizer_suppression_files()) access.read.push_back(std::move(file));
#endif
  return access;
}

}  // namespace pubserver
