// BSTR: a 32-bit byte count, then the UTF-16 units, then a NUL unit. The pointer handed out
// points at the first unit, so a BSTR reads as a NUL-terminated string as well.

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/automation_runtime.h"

namespace {

constexpr std::size_t prefix_size = sizeof(std::uint32_t);

std::uint32_t* prefix_of(BSTR text) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - prefix_size);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // The byte count must fit the 32-bit prefix.
  if (length > (std::numeric_limits<std::uint32_t>::max() - prefix_size) / sizeof(OLECHAR) - 1) {
    return nullptr;
  }
  const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(prefix_size + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto byte_count = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &byte_count, prefix_size);
  auto* units = reinterpret_cast<OLECHAR*>(block + prefix_size);
  if (text != nullptr) {
    std::memcpy(units, text, bytes);
  } else {
    std::memset(units, 0, bytes);
  }
  units[length] = u'\0';
  return units;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != u'\0') ++length;
  return SysAllocStringLen(text, length);
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t byte_count;
  std::memcpy(&byte_count, prefix_of(text), prefix_size);
  return byte_count / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  std::free(reinterpret_cast<char*>(text) - prefix_size);
}
