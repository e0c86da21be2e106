#include "platform/win32/long_path.h"

#include <optional>

#include "platform/win32/growing_buffer.h"
#include "platform/windows_path_rules.h"

namespace tarvoke::platform::win32 {

Expected<std::wstring, std::uint32_t> full_path_name(const std::wstring& path) {
  // The current folder may change between two calls, so the size is asked again each time.
  return read_into_growing_buffer(
      [&](wchar_t* buffer, std::uint32_t size) {
        const DWORD length = GetFullPathNameW(path.c_str(), size, buffer, nullptr);
        return BufferAnswer{length, GetLastError()};
      },
      MAX_PATH);
}

std::wstring long_path(const std::wstring& path) {
  return windows_long_path_form(path, [](std::wstring_view original) -> std::optional<std::wstring> {
    auto full = full_path_name(std::wstring(original));
    if (!full) return std::nullopt;
    return std::move(*full);
  });
}

}  // namespace tarvoke::platform::win32
