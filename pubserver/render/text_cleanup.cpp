/*
 * Turns text into valid UTF-8 with uniform line breaks and without control characters or
 * noncharacters. clean_text has the input validated first, because next_code_point trusts lead
 * bytes, then decodes, filters and re-encodes one code point at a time.
 */
#include "text_cleanup.h"

#include "common/unicode.h"

namespace pubserver {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

// Decodes one code point of text that is known to be valid UTF-8.
char32_t next_code_point(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
  // The mask keeps the lead byte's payload bits: for E2 80 A8, extra is 2, the lead gives 2, and
  // the next bytes make it 0x80 and then 0x2028.
  char32_t c = lead & (0x3f >> extra);
  while (extra-- > 0 && i < text.size()) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3f);
  return c;
}

bool dropped(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  if (c >= 0xfdd0 && c <= 0xfdef) return true;
  // Matches the last two code points of each plane, such as U+FFFE and U+1FFFF.
  return (c & 0xfffe) == 0xfffe;
}

}  // namespace

std::string clean_text(std::string_view text) {
  const std::string valid = tarvoke::utf8_valid(text);
  std::string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size();) {
    const char32_t c = next_code_point(valid, i);
    // Tabs and line breaks lie below 0x20, so they must be handled before dropped() sees them.
    if (c == '\t') {
      out.push_back('\t');
    } else if (c == '\n' || c == '\r' || c == '\v') {
      // CR LF counts as one break, so its LF is skipped here.
      if (c == '\r' && i < valid.size() && valid[i] == '\n') ++i;
      append_utf8(out, 0x2028);
    } else if (!dropped(c)) {
      append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace pubserver
