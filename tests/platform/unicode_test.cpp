#include "common/unicode.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/native_string.h"

namespace tarvoke {
namespace {

const std::string_view fffd = "\xEF\xBF\xBD";

// The pieces one after the other. (Chains of operator+ on strings here set off a false
// -Wrestrict warning of GCC 12 in optimised builds.)
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string whole;
  for (const auto piece : pieces) whole.append(piece);
  return whole;
}

TEST(Unicode, Utf16ToUtf8ReplacesOnlyUnpairedSurrogates) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"plain.pub", "plain.pub"},
      {u"caf\u00e9", "caf\xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                  // a pair stays one code point
      {std::u16string{char16_t(0xD800), u'x'}, joined({fffd, "x"})},  // lone high surrogate
      {std::u16string{u'x', char16_t(0xDC00)}, joined({"x", fffd})},  // lone low surrogate
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, joined({fffd, fffd})},  // reversed pair
      {u"a\nb", "a\nb"},  // control characters are kept here
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.in), c.out);
}

TEST(Unicode, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ok", "ok"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF" "b", joined({"a", fffd, "b"})},
      {"\xC3", std::string(fffd)},                        // truncated sequence at the end
      {"\xE2\x82" "x", joined({fffd, "x"})},           // truncated in the middle: one replacement
      {"\xED\xA0\x80", joined({fffd, fffd, fffd})},   // an encoded surrogate is not UTF-8
      {"\xC0\xAF", joined({fffd, fffd})},              // overlong form
      {"\xF4\x90\x80\x80", joined({fffd, fffd, fffd, fffd})},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_valid(c.in), c.out) << c.in;
}

TEST(Unicode, RoundTripThroughUtf16) {
  const std::string text = "R\xC3\xA9sum\xC3\xA9 \xF0\x9F\x93\x84.pub";
  EXPECT_EQ(utf8_from_utf16(utf16_from_utf8(text)), text);
}

// A file name may hold a line break on POSIX; shown raw it would split an OK line in two or
// forge a line of its own.
TEST(DisplayPath, ControlCharactersCannotBreakOrForgeALine) {
  const auto shown = [](const std::string& utf8) { return platform::display_path(platform::native_from_utf8(utf8)); };
  EXPECT_EQ(shown("/a/evil\nOK   /b/forged.pub"), joined({"/a/evil", fffd, "OK   /b/forged.pub"}));
  EXPECT_EQ(shown("tab\there\r\x1b[2J\x7f"), joined({"tab", fffd, "here", fffd, fffd, "[2J", fffd}));
  EXPECT_EQ(shown("/docs/caf\xC3\xA9.pub"), "/docs/caf\xC3\xA9.pub");
}

TEST(DisplayPath, WhatIsNotWellFormedIsShownAsAReplacementCharacter) {
#ifdef _WIN32
  const platform::NativeString path = std::wstring(L"/docs/") + wchar_t(0xD800) + L"name.pub";
#else
  const platform::NativeString path = "/docs/\xFFname.pub";
#endif
  EXPECT_EQ(platform::display_path(path), joined({"/docs/", fffd, "name.pub"}));
}

}  // namespace
}  // namespace tarvoke

namespace tarvoke {
namespace {

TEST(Unicode, EscapedBytesSurviveTheTripThroughUtf16) {
  const std::string paths[] = {
      "/docs/plain.pub",
      "/docs/caf\xC3\xA9 \xF0\x9F\x93\x84.pub",
      "/docs/latin1-caf\xE9.pub",          // not UTF-8
      "/docs/\xFF\xFE\x80.pub",
      "/docs/truncated-\xE2\x82",
      "/docs/real-replacement-\xEF\xBF\xBD.pub",
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(bytes_from_utf16_escaped(utf16_from_bytes_escaped(path)), path) << path;
  }
  EXPECT_EQ(utf16_from_bytes_escaped("a\xE9"), (std::u16string{u'a', char16_t(0xDCE9)}));
}

}  // namespace
}  // namespace tarvoke
