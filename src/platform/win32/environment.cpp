#include "platform/environment.h"

#include <windows.h>

#include <string>

#include "platform/win32/utf16.h"

namespace tarvoke::platform {

std::optional<std::string> environment_value(std::string_view name) {
  const std::wstring wide_name = win32::wide_from_utf8(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // An empty value and a missing variable both return 0; only the error tells them apart.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small: the length asked for counts the terminating zero. The variable may change
    // between two calls (another thread), so this is asked again until it fits.
    if (length >= value.size()) {
      value.resize(length);
      continue;
    }
    value.resize(length);
    return win32::utf8_from_wide(value);
  }
}

std::uint64_t processor_count() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

}  // namespace tarvoke::platform
