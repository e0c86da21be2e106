// Which failures mean the server is gone: the conversion restarts a server on exactly these, so
// a code missing here leaves a dead server in use, and a code too many restarts a live one.

#include "automation/com_error.h"

#include <gtest/gtest.h>

#include "automation/error_text.h"

namespace tarvoke {
namespace {

TEST(ServerDisconnect, TheCodesOfAServerThatIsGone) {
  for (const HRESULT code : {RPC_E_SERVER_DIED, RPC_E_SERVER_DIED_DNE, RPC_E_DISCONNECTED,
                             HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE),
                             HRESULT_FROM_WIN32(RPC_S_CALL_FAILED)}) {
    EXPECT_TRUE(is_server_disconnect(code)) << hresult_hex(code);
  }
}

TEST(ServerDisconnect, NotTheFailuresOfAServerThatAnswered) {
  // What a live server answers, success, and the RPC codes beside the two of a vanished server.
  for (const HRESULT code : {DISP_E_EXCEPTION, E_FAIL, TYPE_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME,
                             CO_E_SERVER_EXEC_FAILURE, S_OK, S_FALSE,
                             HRESULT_FROM_WIN32(RPC_S_CALL_FAILED + 1),
                             HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE - 1)}) {
    EXPECT_FALSE(is_server_disconnect(code)) << hresult_hex(code);
  }
}

}  // namespace
}  // namespace tarvoke
