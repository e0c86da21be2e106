// The texts the runtime shows for codes that come without error information. Windows takes
// them from its message tables; here they are our own words, for the codes that this runtime,
// pubserver and the conversion code produce. Any other code has no text.

#include <cstdint>

#include "platform/automation_runtime.h"

namespace tarvoke::platform {

namespace {

struct CodeText {
  HRESULT code;
  const char* text;
};

constexpr CodeText code_texts[] = {
    {S_OK, "The operation succeeded."},
    {S_FALSE, "The operation succeeded with nothing to do."},
    {E_NOTIMPL, "This operation is not implemented."},
    {E_NOINTERFACE, "The object does not support the requested interface."},
    {E_POINTER, "A required pointer was null."},
    {E_FAIL, "The operation failed for an unspecified reason."},
    {E_UNEXPECTED, "An unexpected failure occurred."},
    {E_OUTOFMEMORY, "There is not enough memory to complete the operation."},
    {E_INVALIDARG, "An argument is not valid."},
    {DISP_E_UNKNOWNINTERFACE, "The object does not know the requested interface."},
    {DISP_E_MEMBERNOTFOUND, "The object has no such member."},
    {DISP_E_PARAMNOTFOUND, "A required parameter is missing."},
    {DISP_E_TYPEMISMATCH, "An argument has the wrong type."},
    {DISP_E_UNKNOWNNAME, "The object has no member of that name."},
    {DISP_E_NONAMEDARGS, "The member does not accept named arguments."},
    {DISP_E_BADVARTYPE, "An argument has a type that cannot be passed."},
    {DISP_E_EXCEPTION, "The automation server reported an error."},
    {DISP_E_BADPARAMCOUNT, "The member was called with the wrong number of arguments."},
    {TYPE_E_TYPEMISMATCH, "The value has the wrong type."},
    {CLASS_E_NOAGGREGATION, "The class cannot be aggregated."},
    {REGDB_E_CLASSNOTREG, "The class is not registered."},
    {CO_E_NOTINITIALIZED, "The automation runtime has not been initialised on this thread."},
    {CO_E_CLASSSTRING, "The class name is not registered."},
    {CO_E_SERVER_EXEC_FAILURE, "The automation server could not be started."},
    {RPC_E_CALL_REJECTED, "The automation server rejected the call."},
    {RPC_E_SERVERCALL_RETRYLATER, "The automation server is busy; the call should be made again later."},
    {RPC_E_SERVER_DIED, "The automation server died during the call."},
    {RPC_E_SERVER_DIED_DNE, "The automation server died before the call was made."},
    {RPC_E_CHANGED_MODE, "The thread's apartment kind cannot be changed once it is set."},
    {RPC_E_DISCONNECTED, "The object has disconnected from its clients."},
    {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), "The automation server is unavailable."},
    {HRESULT_FROM_WIN32(RPC_S_CALL_FAILED), "The call to the automation server failed."},
};

// The bit that marks an NT status mapped into an HRESULT: the message is that of the code
// without it, as on Windows.
constexpr std::uint32_t nt_status_bit = 0x10000000u;

}  // namespace

std::string hresult_system_message(HRESULT code) {
  const HRESULT key = static_cast<HRESULT>(static_cast<std::uint32_t>(code) & ~nt_status_bit);
  for (const CodeText& entry : code_texts) {
    if (entry.code == key) return entry.text;
  }
  return {};
}

}  // namespace tarvoke::platform
