/*
 * Sorts HRESULTs by exact comparison into two groups that share no code, so a busy server is never
 * taken for a vanished one.
 */
#include "automation/com_error.h"

namespace tarvoke {

bool is_server_disconnect(HRESULT code) {
  return code == RPC_E_SERVER_DIED || code == RPC_E_SERVER_DIED_DNE || code == RPC_E_DISCONNECTED ||
         code == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
         code == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
}

bool is_server_busy(HRESULT code) { return code == RPC_E_CALL_REJECTED || code == RPC_E_SERVERCALL_RETRYLATER; }

}  // namespace tarvoke
