#pragma once
// The folders a client lets its server read documents from and write PDFs to, as the bytes
// the client hands over when it starts the server (Linux, where the server confines its own
// file access to them). A folder's name may hold any byte but NUL, a newline or a separator
// included, so each is length-prefixed: one letter for the access ('r' read, 'w' write), the
// name's length in decimal, ':', then the name's bytes; grants follow one another with
// nothing between. Decoding checks everything and refuses the whole list on any fault.
//
// Self-contained (standard library only), as the frame codec is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvoke::com::wire {

// Longer lists are refused. About 60 000 folders of 250 bytes: far beyond any run's, and the
// server reads it all before it starts.
inline constexpr std::size_t max_folder_grants_size = 16u << 20;

enum class FolderAccess : char { read = 'r', write = 'w' };

struct FolderGrant {
  FolderAccess access = FolderAccess::read;
  std::string folder;  // absolute, no NUL
  bool operator==(const FolderGrant&) const = default;
};

std::string encode_folder_grants(const std::vector<FolderGrant>& grants);

// Nothing when the bytes are not such a list, a folder is empty, not absolute or holds a NUL,
// or the whole is longer than max_folder_grants_size.
std::optional<std::vector<FolderGrant>> decode_folder_grants(std::string_view bytes);

}  // namespace tarvoke::com::wire
