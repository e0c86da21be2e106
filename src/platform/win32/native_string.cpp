#include "platform/native_string.h"

#include "common/unicode.h"
#include "platform/win32/utf16.h"

namespace tarvoke::platform {

std::string display_path(NativeStringView path) { return utf8_single_line(win32::utf8_from_wide(path)); }

std::string utf8_from_native(NativeStringView text) { return win32::utf8_from_wide(text); }

// Windows paths already are UTF-16: the units go as they are, well formed or not.
std::u16string automation_path_from_native(NativeStringView path) { return win32::to_u16(path); }

NativeString native_from_utf8(std::string_view text) { return win32::wide_from_utf8(text); }

}  // namespace tarvoke::platform
