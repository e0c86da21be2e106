// The text of a COM failure: explanation from the error information or the system, then the
// code in eight upper-case hexadecimal digits.

#include "automation/error_text.h"

#include <gtest/gtest.h>

#include "fake_dispatch.h"

namespace tarvoke {
namespace {

using testing::FakeErrorInfo;

HRESULT code(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

TEST(HresultHex, EightUpperCaseDigitsZeroPadded) {
  EXPECT_EQ(hresult_hex(DISP_E_EXCEPTION), "0x80020009");
  EXPECT_EQ(hresult_hex(HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)), "0x800706BA");
  EXPECT_EQ(hresult_hex(0), "0x00000000");
  EXPECT_EQ(hresult_hex(1), "0x00000001");
  EXPECT_EQ(hresult_hex(code(0xFFFFFFFFu)), "0xFFFFFFFF");
}

TEST(ErrorText, WithoutErrorInformationUsesTheSystemMessage) {
  // A code the system knows: its message, a space and the code.
  const HRESULT known = E_INVALIDARG;
  const std::string message = platform::hresult_system_message(known);
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(error_text(known, nullptr), message + " (0x80070057)");

  // A code without a message: the code alone, ten characters.
  const std::string alone = error_text(code(0x8004ABCDu), nullptr);
  EXPECT_EQ(alone, "0x8004ABCD");
  EXPECT_EQ(alone.size(), 10U);

  // The NT status bit is looked up without it but shown with it.
  const HRESULT with_nt_bit = code(static_cast<std::uint32_t>(E_INVALIDARG) | 0x10000000u);
  EXPECT_EQ(error_text(with_nt_bit, nullptr), message + " (0x90070057)");
}

TEST(ErrorText, ErrorInformationDescriptionIsTrimmedAtTheEndOnly) {
  struct Case {
    std::u16string description;
    std::string expected;
  };
  const Case cases[] = {
      {u"The file is damaged.\r\n", "The file is damaged. (0x80020009)"},
      {u"Trailing blanks \t \v\f", "Trailing blanks (0x80020009)"},
      {u"Line one\r\nline two\n", "Line one\r\nline two (0x80020009)"},
      {u"  leading kept", "  leading kept (0x80020009)"},
      {u"lone \xD800 surrogate", "lone \xEF\xBF\xBD surrogate (0x80020009)"},
      // Empty: the code alone, even though the system has a message for it.
      {u"", "0x80020009"},
      {u" \r\n", "0x80020009"},
  };
  for (const auto& c : cases) {
    auto* info = new FakeErrorInfo(c.description);
    EXPECT_EQ(error_text(DISP_E_EXCEPTION, info), c.expected);
    // Neither kept nor released.
    EXPECT_EQ(info->references(), 1U);
    info->Release();
  }
}

TEST(ErrorText, RestrictedDescriptionComesFirst) {
  struct Case {
    const char* what;
    FakeErrorInfo::Restricted restricted;
    std::string expected;
    bool asked_plain_description;
  };
  const Case cases[] = {
      {"restricted description", {u"general", u"restricted "}, "restricted (0x80004005)", false},
      {"its plain description when the restricted one is empty", {u"general\n", u""}, "general (0x80004005)", false},
      {"the object's own description when both are empty", {u"", u""}, "plain (0x80004005)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* info = new FakeErrorInfo(u"plain", c.restricted);
    EXPECT_EQ(error_text(E_FAIL, info), c.expected);
    EXPECT_EQ(info->description_asked > 0, c.asked_plain_description);
    // The restricted interface was released again.
    EXPECT_EQ(info->references(), 1U);
    info->Release();
  }
}

}  // namespace
}  // namespace tarvoke
