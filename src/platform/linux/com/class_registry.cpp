/*
 * Resolves the one ProgID and class identifier this runtime knows to a server executable on disk,
 * starting from the folder that /proc/self/exe points into. Nothing is cached: each lookup reads
 * the link and probes the files again, so a ProgID that resolved a moment ago can still yield no
 * server in server_for_class. An empty folder string means "unknown" throughout and ends a search
 * at once.
 */
#include "platform/linux/com/class_registry.h"

#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>

#include "common/ascii.h"

namespace tarvoke::com {

namespace {

constexpr std::u16string_view publisher_prog_id = u"Publisher.Application";
constexpr const char* server_name = "pubserver";

bool is_executable_file(const std::string& path) {
  struct stat info {};
  // The regular-file test matters because a directory can pass X_OK too.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string executable_folder() {
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither terminates the text nor reports truncation, so a result that fills all 4096
  // bytes may be cut short and counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(length));
  const auto slash = buffer.rfind('/');
  if (slash == std::string::npos) return {};
  // For "/tarvoke" the slash is at 0 and "/" is kept, since an empty result would read as failure.
  return buffer.substr(0, slash == 0 ? 1 : slash);
}

std::optional<std::string> find_server(std::u16string_view prog_id, const std::string& folder) {
  if (folder.empty() || !equal_ignoring_ascii_case(prog_id, publisher_prog_id)) return std::nullopt;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += server_name;
  if (!is_executable_file(path)) return std::nullopt;
  return path;
}

std::optional<std::string> locate_server(std::u16string_view prog_id, const std::string& folder) {
  if (auto beside = find_server(prog_id, folder)) return beside;
  // Without this, an empty folder would turn into a path starting at "/" and pass find_server's
  // own empty check.
  if (folder.empty()) return std::nullopt;
  // Relative, not the install prefix: an installed tree that is moved, or unpacked from a
  // package into another root, still finds its server.
  return find_server(prog_id, folder + "/" + TARVOKE_SERVER_FROM_BIN);
}

std::vector<std::string> server_paths_in(const std::string& folder) {
  if (folder.empty()) return {};
  const std::filesystem::path base(folder);
  // Works on the text alone, so the paths need not exist: "/opt/bin" with "../libexec/tarvoke"
  // gives "/opt/libexec/tarvoke/pubserver".
  return {(base / server_name).lexically_normal().string(),
          (base / TARVOKE_SERVER_FROM_BIN / server_name).lexically_normal().string()};
}

std::optional<std::string> server_for_class(REFCLSID clsid) {
  if (!(clsid == publisher_application_clsid)) return std::nullopt;
  return locate_server(publisher_prog_id, executable_folder());
}

}  // namespace tarvoke::com

std::vector<std::string> tarvoke::platform::server_paths_sought() {
  return tarvoke::com::server_paths_in(tarvoke::com::executable_folder());
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (prog_id == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::u16string_view name(prog_id);
  if (!tarvoke::com::locate_server(name, tarvoke::com::executable_folder())) {
    *clsid = IID_NULL;
    return CO_E_CLASSSTRING;
  }
  *clsid = tarvoke::com::publisher_application_clsid;
  return S_OK;
}
