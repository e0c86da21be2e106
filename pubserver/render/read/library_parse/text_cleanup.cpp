#include "text_cleanup.h"

#include "common/unicode.h"

namespace pubserver {

namespace {

bool dropped(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  if (c >= 0xfdd0 && c <= 0xfdef) return true;
  return (c & 0xfffe) == 0xfffe;
}

bool high_surrogate(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool low_surrogate(char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

}  // namespace

std::string clean_text(std::string_view text) {
  // Filtered as UTF-16: the common codec already turns every invalid byte into U+FFFD there,
  // and a pair of surrogates is one code point to judge.
  const std::u16string units = tarvoke::utf16_from_utf8(text);
  std::u16string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (high_surrogate(unit) && i + 1 < units.size() && low_surrogate(units[i + 1])) {
      const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xd800) << 10) + (units[i + 1] - 0xdc00);
      if (!dropped(c)) out.append(units, i, 2);
      ++i;
    } else if (unit == '\t') {
      out.push_back(u'\t');
    } else if (unit == '\n' || unit == '\r' || unit == '\v') {
      if (unit == '\r' && i + 1 < units.size() && units[i + 1] == '\n') ++i;
      out.push_back(u'\u2028');
    } else if (!dropped(unit)) {
      out.push_back(unit);
    }
  }
  return tarvoke::utf8_from_utf16(out);
}

}  // namespace pubserver
