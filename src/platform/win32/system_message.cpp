/*
 * Asks FormatMessageW for a code's text and returns a trimmed copy; small owners free the buffer
 * and the module on every way out.
 */
#include "platform/win32/system_message.h"

#include <memory>
#include <type_traits>

namespace tarvoke::platform::win32 {

namespace {

constexpr DWORD nt_status_bit = 0x10000000;

struct ModuleFreer {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using OwnedModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

struct LocalFreer {
  void operator()(wchar_t* buffer) const { LocalFree(buffer); }
};
using LocalText = std::unique_ptr<wchar_t, LocalFreer>;

}  // namespace

std::wstring_view trim_trailing_white_space(std::wstring_view text) {
  while (!text.empty()) {
    const wchar_t last = text.back();
    // The range from tab to carriage return covers the line breaks too, so "Denied.\r\n" becomes
    // "Denied.".
    if (last != L' ' && (last < L'\t' || last > L'\r')) break;
    text.remove_suffix(1);
  }
  return text;
}

Expected<std::wstring, DWORD> system_message(DWORD code) {
  // No arguments are passed, so placeholders such as %1 must stay unexpanded.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  DWORD message_id = code;
  OwnedModule ntdll;
  // For example, 0xD0000005 carries the bit and is looked up as 0xC0000005.
  if ((code & nt_status_bit) != 0) {
    // A mapped NT status: its text is in ntdll.dll's table, under the code without the bit.
    message_id = code & ~nt_status_bit;
    ntdll.reset(LoadLibraryExA("ntdll.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    // If the load failed, the lookup goes on in the system's table alone.
    if (ntdll) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives a pointer to the text.
  const DWORD length = FormatMessageW(flags, ntdll.get(), message_id, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                      nullptr);
  // Read at once, since later calls, the freeing ones included, may change the last error.
  const DWORD error = length == 0 ? GetLastError() : 0;
  const LocalText owned(buffer);
  if (length == 0 || buffer == nullptr) return unexpected(error);
  return std::wstring(trim_trailing_white_space(std::wstring_view(buffer, length)));
}

}  // namespace tarvoke::platform::win32
