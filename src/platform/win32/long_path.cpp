#include "platform/win32/long_path.h"

#include <optional>

#include "platform/windows_path_rules.h"

namespace tarvoke::platform::win32 {

Expected<std::wstring, DWORD> full_path_name(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return unexpected(GetLastError());
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    // Too small: `length` counts the terminating zero. The current folder may change between
    // two calls, so the size is asked again each time.
    full.resize(length);
  }
}

std::wstring long_path(const std::wstring& path) {
  return windows_long_path_form(path, [](std::wstring_view original) -> std::optional<std::wstring> {
    auto full = full_path_name(std::wstring(original));
    if (!full) return std::nullopt;
    return std::move(*full);
  });
}

}  // namespace tarvoke::platform::win32
