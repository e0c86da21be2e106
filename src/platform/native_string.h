#pragma once
// Strings as the operating system hands them over: UTF-16 units on Windows (not always
// well formed), bytes on POSIX (not always UTF-8). Paths stay in this form from the
// command line to the file-system call; they become UTF-8 only to be shown.

#include <string>
#include <string_view>

namespace tarvoke::platform {

#ifdef _WIN32
using NativeChar = wchar_t;
#define TARVOKE_NATIVE(text) L##text
#else
using NativeChar = char;
#define TARVOKE_NATIVE(text) text
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

// How a path appears in an output line: UTF-8, with U+FFFD for whatever is not well formed
// and for control characters.
std::string display_path(NativeStringView path);

// Native text to UTF-8 (U+FFFD for what is not well formed), control characters kept.
std::string utf8_from_native(NativeStringView text);

// A path as UTF-16 for the automation server, without loss: on POSIX the bytes that are not
// UTF-8 travel as escaped lone surrogates, which the server turns back into the same bytes.
std::u16string automation_path_from_native(NativeStringView path);

// UTF-8 to native text (bytes unchanged on POSIX).
NativeString native_from_utf8(std::string_view text);

}  // namespace tarvoke::platform
