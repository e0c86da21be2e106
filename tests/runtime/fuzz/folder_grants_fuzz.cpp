// libFuzzer target for the folder list a client hands its server: the input is the list's
// bytes as the server reads them. A list that decodes must encode again to exactly the bytes it
// came from (one spelling per list), and every folder it yields must be one the server can
// take: absolute, no NUL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/wire/folder_grants.h"

namespace wire = tarvoke::com::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto grants = wire::decode_folder_grants(bytes);
  if (!grants) return 0;
  for (const auto& grant : *grants) {
    if (grant.folder.empty() || grant.folder.front() != '/' || grant.folder.find('\0') != std::string::npos) {
      std::abort();
    }
  }
  if (wire::encode_folder_grants(*grants) != bytes) std::abort();
  return 0;
}
