// The texts for codes without error information.

#include <gtest/gtest.h>

#include <cctype>

#include "platform/automation_runtime.h"

namespace {

using tarvoke::platform::hresult_system_message;

// Checks the text lookup for HRESULTs that arrive without error information. Every code in a fixed
// list must give a non-empty text that does not end in whitespace, the two disconnect codes must
// give different texts, codes outside the lookup give an empty string, and one flag bit must not
// change the result. The tests share no state and may run in any order.
TEST(SystemMessage, EveryCodeTheProgramMeetsHasATextWithoutTrailingSpace) {
  const HRESULT codes[] = {
      S_OK, E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY,
      E_INVALIDARG, DISP_E_UNKNOWNINTERFACE, DISP_E_MEMBERNOTFOUND, DISP_E_PARAMNOTFOUND,
      DISP_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME, DISP_E_NONAMEDARGS, DISP_E_BADVARTYPE,
      DISP_E_EXCEPTION, DISP_E_BADPARAMCOUNT, TYPE_E_TYPEMISMATCH, CLASS_E_NOAGGREGATION,
      REGDB_E_CLASSNOTREG, CO_E_NOTINITIALIZED, CO_E_CLASSSTRING, CO_E_SERVER_EXEC_FAILURE,
      RPC_E_SERVER_DIED, RPC_E_SERVER_DIED_DNE, RPC_E_CHANGED_MODE, RPC_E_DISCONNECTED,
      tarvoke::platform::call_failed_hresult, tarvoke::platform::server_unavailable_hresult,
  };
  for (HRESULT code : codes) {
    SCOPED_TRACE(code);
    const std::string text = hresult_system_message(code);
    // Must stop the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    // The cast keeps bytes above 0x7F from reaching isspace as negative values, which is
    // undefined.
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.back())));
  }
}

TEST(SystemMessage, TheDisconnectCodesReadDifferently) {
  EXPECT_NE(hresult_system_message(tarvoke::platform::call_failed_hresult),
            hresult_system_message(tarvoke::platform::server_unavailable_hresult));
  EXPECT_EQ(tarvoke::platform::call_failed_hresult, HRESULT_FROM_WIN32(RPC_S_CALL_FAILED));
  EXPECT_EQ(tarvoke::platform::server_unavailable_hresult,
            HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE));
}

TEST(SystemMessage, UnknownCodesHaveNoText) {
  EXPECT_EQ(hresult_system_message(static_cast<HRESULT>(0x8BADF00Du)), "");
  // A genuine Win32 error still yields the empty string, so callers need a fallback for codes like
  // this.
  EXPECT_EQ(hresult_system_message(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), "");
}

TEST(SystemMessage, NtStatusBitIsIgnoredForTheLookup) {
  // The OR is done unsigned: 0x80020009 becomes 0x90020009, which must find the same text.
  const HRESULT marked = static_cast<HRESULT>(static_cast<std::uint32_t>(DISP_E_EXCEPTION) | 0x10000000u);
  EXPECT_EQ(hresult_system_message(marked), hresult_system_message(DISP_E_EXCEPTION));
}

}  // namespace
