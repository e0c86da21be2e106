/*
 * Answers a request for an automation object through checks in a fixed order; the first that fails
 * picks the HRESULT.
 */
#include "platform/automation_runtime.h"
#include "platform/posix/com/apartment.h"
#include "platform/posix/com/class_registry.h"

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!tarvoke::com::thread_is_initialized()) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((context & CLSCTX_LOCAL_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  if (!(iid == IID_IDispatch) && !(iid == IID_IUnknown)) return E_NOINTERFACE;
  if (!tarvoke::com::server_for_class(clsid)) return REGDB_E_CLASSNOTREG;
  return CO_E_SERVER_EXEC_FAILURE;
}
