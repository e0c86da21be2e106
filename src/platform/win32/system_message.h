#pragma once
// The system's message for a Windows error code or an HRESULT (FormatMessageW).

#include <windows.h>

#include <string>
#include <string_view>

#include "common/expected.h"

namespace tarvoke::platform::win32 {

// The system's message for `code` with its trailing white space removed, as the UTF-16 units
// FormatMessageW gave. A code carrying the NT status bit (0x10000000) is looked up without that
// bit, in ntdll.dll's message table as well as the system's. Fails with FormatMessageW's own
// error code.
Expected<std::wstring, DWORD> system_message(DWORD code);

// `text` without its trailing white space (tab, line feed, vertical tab, form feed, carriage
// return, space); inner line breaks stay.
std::wstring_view trim_trailing_white_space(std::wstring_view text);

}  // namespace tarvoke::platform::win32
