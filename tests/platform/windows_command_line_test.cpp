#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace tarvoke::platform {
namespace {

TEST(WindowsCommandLine, SplitsByTheArgvRules) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> arguments;
  };
  const Case cases[] = {
      {u"", {}},
      {u"tarvoke.exe", {u"tarvoke.exe"}},
      {u"tarvoke.exe   ", {u"tarvoke.exe"}},
      {u"tarvoke.exe a b", {u"tarvoke.exe", u"a", u"b"}},
      {u"tarvoke.exe \ta\t\tb ", {u"tarvoke.exe", u"a", u"b"}},
      // The program name: quotes group, backslashes are literal, even before a quote.
      {u"\"C:\\Program Files\\t.exe\" x", {u"C:\\Program Files\\t.exe", u"x"}},
      {u"C:\\dir\\\"t.exe\" x", {u"C:\\dir\\t.exe", u"x"}},
      // Quotes group blanks and vanish.
      {u"t \"C:\\My Docs\\a.pub\"", {u"t", u"C:\\My Docs\\a.pub"}},
      {u"t a\"b c\"d", {u"t", u"ab cd"}},
      {u"t \"\"", {u"t", u""}},
      {u"t \"\" x", {u"t", u"", u"x"}},
      // Backslashes are literal unless a quote follows.
      {u"t C:\\a\\b\\", {u"t", u"C:\\a\\b\\"}},
      {u"t a\\\\b", {u"t", u"a\\\\b"}},
      // 2n backslashes then a quote: n backslashes, the quote toggles.
      {u"t \"C:\\dir\\\\\" x", {u"t", u"C:\\dir\\", u"x"}},
      {u"t a\\\\\\\\\"b c\"", {u"t", u"a\\\\b c"}},
      // 2n+1 backslashes then a quote: n backslashes and a literal quote.
      {u"t a\\\"b", {u"t", u"a\"b"}},
      {u"t a\\\\\\\"b", {u"t", u"a\\\"b"}},
      // A doubled quote inside quotes is one literal quote.
      {u"t \"a\"\"b\"", {u"t", u"a\"b"}},
      {u"t \"a\"\"\" b", {u"t", u"a\"", u"b"}},
      // An unclosed quote runs to the end.
      {u"t \"a b", {u"t", u"a b"}},
      // Options are not special.
      {u"t -h /?", {u"t", u"-h", u"/?"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_windows_command_line(c.line), c.arguments);
  }
}

}  // namespace
}  // namespace tarvoke::platform
