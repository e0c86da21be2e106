/*
 * Converts text one code point at a time: decode_utf8 reads UTF-8, utf8_from_utf16_units reads
 * UTF-16, and the two append functions write the result. decode_utf8 moves its position forward by
 * at least one byte even on bad input, which is what ends the loops built on it. The escaped pair
 * of conversions carries invalid bytes through UTF-16 as lone surrogates instead of replacing
 * them.
 */
#include "common/unicode.h"

#include <cstdint>

namespace tarvoke {

namespace {

constexpr char32_t replacement = 0xFFFD;

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits (0x3D) give 0xD83D, the
    // lower ten (0x200) give 0xDE00.
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// UTF-16 units to UTF-8. An unpaired surrogate becomes U+FFFD, except that with
// `unescape_bytes` the lone surrogates U+DC80 to U+DCFF become the bytes they stand for.
std::string utf8_from_utf16_units(std::u16string_view units, bool unescape_bytes) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    // Whole pairs are tested first, so a low half between 0xDC80 and 0xDCFF that follows a high
    // one is never taken for an escaped byte.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unescape_bytes && unit >= 0xDC80 && unit <= 0xDCFF) {
      out.push_back(static_cast<char>(unit - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, replacement);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace

// `cp` is not checked here: a surrogate would be written as three bytes that decode_utf8 rejects.
// U+20AC, for example, becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t decode_utf8(std::string_view bytes, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only begin overlong forms, F5 and above would pass U+10FFFF, and 80 to BF
  // cannot lead; all of these fall to the last branch as one invalid byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    // The narrowed second byte rules out overlong forms after E0 and F0, surrogates after ED, and
    // values above U+10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return replacement;
  }
  size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= bytes.size()) {
      pos = i;
      return replacement;
    }
    const std::uint8_t next = byte(i);
    const std::uint8_t lo = k == 1 ? low : 0x80;
    const std::uint8_t hi = k == 1 ? high : 0xBF;
    if (next < lo || next > hi) {
      // The offending byte is not consumed, since it may start a valid sequence: E2 41 gives
      // U+FFFD, then "A" on the next call.
      pos = i;
      return replacement;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  pos = i;
  return cp;
}


std::string utf8_from_utf16(std::u16string_view units) { return utf8_from_utf16_units(units, false); }

std::u16string utf16_from_utf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const char32_t cp = decode_utf8(bytes, pos);
    append_utf16(out, cp);
  }
  return out;
}

std::string utf8_valid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) append_utf8(out, decode_utf8(bytes, pos));
  return out;
}

std::string utf8_single_line(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = decode_utf8(utf8, pos);
    append_utf8(out, cp < 0x20 || cp == 0x7F ? replacement : cp);
  }
  return out;
}

std::u16string utf16_from_bytes_escaped(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const size_t start = pos;
    char32_t cp = decode_utf8(bytes, pos);
    // decode_utf8 gives U+FFFD for an invalid sequence; a real U+FFFD takes three bytes.
    const bool invalid = cp == replacement && !(pos - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD");
    if (invalid) {
      // Every byte of the sequence is escaped, though decoding gave a single U+FFFD: a cut-off E2
      // 82 becomes DCE2 DC82. Such bytes are all 0x80 or more, because ASCII always decodes by
      // itself. Surrogates encoded in the input are invalid too, so they are escaped bytewise and
      // cannot be confused with these units on the way back.
      for (size_t i = start; i < pos; ++i) {
        out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
      }
      continue;
    }
    append_utf16(out, cp);
  }
  return out;
}

std::string bytes_from_utf16_escaped(std::u16string_view units) { return utf8_from_utf16_units(units, true); }

}  // namespace tarvoke
