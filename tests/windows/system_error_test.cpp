// The texts of operating-system errors and of HRESULTs without error information.
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include "platform/automation_runtime.h"
#include "platform/win32/system_message.h"

namespace tarvoke::platform {
namespace {

TEST(SystemMessage, TrailingWhiteSpaceGoesAndInnerLineBreaksStay) {
  const struct {
    const wchar_t* text;
    const wchar_t* trimmed;
  } cases[] = {
      {L"File not found.\r\n", L"File not found."},
      {L"Two lines.\r\nSecond.  \t\r\n", L"Two lines.\r\nSecond."},
      {L"\v\f \t", L""},
      {L"", L""},
      {L"kept\u00a0", L"kept\u00a0"},  // only ASCII white space is trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(win32::trim_trailing_white_space(c.text), std::wstring_view(c.trimmed));
}

TEST(SystemError, TheSystemsMessageThenTheCodeInDecimal) {
  const SystemError error = system_error(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(error.code, 2u);
  const std::string suffix = " (os error 2)";
  ASSERT_TRUE(error.text.ends_with(suffix)) << error.text;
  const std::string message = error.text.substr(0, error.text.size() - suffix.size());
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n');
  EXPECT_NE(message.back(), ' ');
  EXPECT_EQ(message.find("OS Error"), std::string::npos);
}

TEST(SystemError, ACodeWithoutMessageNamesFormatMessagesOwnError) {
  // No message table holds this code: FormatMessageW fails with ERROR_MR_MID_NOT_FOUND (317).
  const std::uint32_t code = 0x20001234;
  EXPECT_EQ(system_error(code).text,
            "OS Error 536875572 (FormatMessageW() returned error 317) (os error 536875572)");
}

TEST(SystemError, TheLastErrorOfTheCallingThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(last_system_error().code, 5u);
  EXPECT_TRUE(last_system_error().text.ends_with(" (os error 5)"));
}

TEST(HresultSystemMessage, TheSystemsTextOrNothing) {
  const std::string known = hresult_system_message(server_unavailable_hresult);
  EXPECT_FALSE(known.empty());
  EXPECT_FALSE(known.ends_with("\n"));
  EXPECT_EQ(hresult_system_message(static_cast<HRESULT>(0x20001234)), "");
}

TEST(SystemMessage, ACodeWithTheNtStatusBitIsLookedUpWithoutItButShownWithIt) {
  // 0x10000000 marks a mapped NT status: the lookup clears it (and asks ntdll.dll's table too),
  // so code 2 with the bit set finds a message; without the clearing there would be none.
  const std::uint32_t marked = 0x10000002;
  const SystemError error = system_error(marked);
  EXPECT_TRUE(error.text.ends_with(" (os error 268435458)")) << error.text;
  EXPECT_FALSE(error.text.starts_with("OS Error")) << error.text;
  EXPECT_FALSE(hresult_system_message(static_cast<HRESULT>(marked)).empty());
}

}  // namespace
}  // namespace tarvoke::platform
