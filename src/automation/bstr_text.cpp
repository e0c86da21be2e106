/*
 * Copies a BSTR into UTF-16 units by its stored length, then converts to UTF-8; the other
 * direction yields a string of OLECHAR units.
 */
#include "automation/bstr_text.h"

#include "common/unicode.h"

namespace tarvoke {

namespace {

// SysStringLen gives 0 for a null BSTR, so the loop never reads through it.
std::u16string units_of(BSTR text) {
  const UINT length = SysStringLen(text);
  std::u16string units;
  units.reserve(length);
  for (UINT i = 0; i < length; ++i) units.push_back(static_cast<char16_t>(text[i]));
  return units;
}

bool is_trailing_space(char16_t unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

}  // namespace

std::string utf8_from_bstr(BSTR text) { return utf8_from_utf16(units_of(text)); }

std::string utf8_from_bstr_trimmed(BSTR text) {
  // Trimmed as units before conversion: "a \r\n" gives "a".
  std::u16string units = units_of(text);
  while (!units.empty() && is_trailing_space(units.back())) units.pop_back();
  return utf8_from_utf16(units);
}

std::basic_string<OLECHAR> ole_string(std::string_view text) {
  const std::u16string units = utf16_from_utf8(text);
  return std::basic_string<OLECHAR>(units.begin(), units.end());
}

}  // namespace tarvoke
