#pragma once
// wchar_t text of the Windows API (UTF-16 units, not always well formed) to and from the
// char16_t text of the shared conversions, and on to UTF-8.

#include <string>
#include <string_view>

#include "common/unicode.h"

namespace tarvoke::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wchar_t holds UTF-16 units");

inline std::u16string to_u16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

inline std::wstring to_wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// UTF-8 with U+FFFD for every unpaired surrogate.
inline std::string utf8_from_wide(std::wstring_view text) { return utf8_from_utf16(to_u16(text)); }

inline std::wstring wide_from_utf8(std::string_view text) { return to_wide(utf16_from_utf8(text)); }

// True when `text` holds no unpaired surrogate.
inline bool is_well_formed(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned unit = static_cast<unsigned>(text[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == text.size()) return false;
      const unsigned next = static_cast<unsigned>(text[i + 1]);
      if (next < 0xDC00 || next > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace tarvoke::platform::win32
