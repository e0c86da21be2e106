/*
 * Converts paths and text between the system's bytes and UTF-8 or UTF-16. Native strings are bytes
 * here, so native_from_utf8 only copies.
 */
#include "platform/native_string.h"

#include "common/unicode.h"

namespace tarvoke::platform {

std::string display_path(NativeStringView path) { return utf8_single_line(utf8_valid(path)); }

std::string utf8_from_native(NativeStringView text) { return utf8_valid(text); }

std::u16string automation_path_from_native(NativeStringView path) { return utf16_from_bytes_escaped(path); }

NativeString native_from_utf8(std::string_view text) { return NativeString(text); }

}  // namespace tarvoke::platform
