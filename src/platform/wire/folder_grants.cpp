/*
 * Writes folder grants as one run of length-prefixed records and parses such a run back. The
 * decoder eats its view from the front, one record per loop turn, and gives up at the first bad
 * byte, so a caller gets either the complete list or nothing. An empty input is a valid list
 * without grants.
 */
#include "platform/wire/folder_grants.h"

#include <charconv>

namespace tarvoke::com::wire {

// A read grant for `/a` becomes `r2:/a`. Folders are not checked here; the decoder does that.
std::string encode_folder_grants(const std::vector<FolderGrant>& grants) {
  std::string bytes;
  for (const FolderGrant& grant : grants) {
    bytes += static_cast<char>(grant.access);
    bytes += std::to_string(grant.folder.size());
    bytes += ':';
    bytes += grant.folder;
  }
  return bytes;
}

std::optional<std::vector<FolderGrant>> decode_folder_grants(std::string_view bytes) {
  if (bytes.size() > max_folder_grants_size) return std::nullopt;
  std::vector<FolderGrant> grants;
  while (!bytes.empty()) {
    const char access = bytes.front();
    if (access != static_cast<char>(FolderAccess::read) && access != static_cast<char>(FolderAccess::write)) {
      return std::nullopt;
    }
    bytes.remove_prefix(1);
    // Digits only, without a leading zero: one list has one spelling.
    if (bytes.empty() || bytes.front() < '0' || bytes.front() > '9') return std::nullopt;
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), length);
    const std::size_t digits = static_cast<std::size_t>(end - bytes.data());
    if (error != std::errc() || (bytes.front() == '0' && digits > 1)) return std::nullopt;
    bytes.remove_prefix(digits);
    if (bytes.empty() || bytes.front() != ':') return std::nullopt;
    bytes.remove_prefix(1);
    // Without this check substr would silently shorten a length past the end, and front() below
    // needs at least one byte.
    if (length == 0 || length > bytes.size()) return std::nullopt;
    const std::string_view folder = bytes.substr(0, length);
    if (folder.front() != '/' || folder.find('\0') != std::string_view::npos) return std::nullopt;
    grants.push_back(FolderGrant{static_cast<FolderAccess>(access), std::string(folder)});
    bytes.remove_prefix(length);
  }
  return grants;
}

}  // namespace tarvoke::com::wire
