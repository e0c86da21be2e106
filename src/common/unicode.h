#pragma once
// Conversions between UTF-8, UTF-16 and raw bytes, with U+FFFD for what is not well formed.
// Pure functions: the Windows and POSIX builds both use and test them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvoke {

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// Decodes the code point at `pos` (< bytes.size()) and advances past it. An invalid sequence
// gives U+FFFD and advances past its maximal invalid prefix (the substitution practice of the
// Unicode standard).
char32_t decode_utf8(std::string_view bytes, size_t& pos);

// UTF-16 units to UTF-8; every unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

// UTF-8 to UTF-16 units; every invalid byte sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view bytes);

// Bytes that should be UTF-8, made valid: every maximal invalid subsequence becomes U+FFFD.
std::string utf8_valid(std::string_view bytes);

// Text that goes into one output line: valid UTF-8 with every control character
// (U+0000 to U+001F and U+007F) shown as U+FFFD, so that a file name holding a line
// break can neither split a line nor forge one.
std::string utf8_single_line(std::string_view utf8);

// Bytes (a POSIX path) to UTF-16 without loss: valid UTF-8 is converted, and every byte of an
// invalid sequence becomes the lone surrogate U+DC80 + (byte - 0x80), as Python's
// "surrogateescape" does. A path thus crosses a UTF-16 interface and comes back unchanged.
std::u16string utf16_from_bytes_escaped(std::string_view bytes);

// The inverse: lone surrogates U+DC80 to U+DCFF become their bytes again; everything else is
// encoded as UTF-8 (any other unpaired surrogate as U+FFFD).
std::string bytes_from_utf16_escaped(std::u16string_view units);

}  // namespace tarvoke
