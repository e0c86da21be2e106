/*
 * Turns away incoming IDispatch calls until a deadline fixed at construction, and lets everything
 * else through.
 */
#include "pubserver/win32/busy_filter.h"

namespace pubserver::win32 {

HRESULT STDMETHODCALLTYPE BusyFilter::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(iid == IID_IUnknown || iid == IID_IMessageFilter)) return E_NOINTERFACE;
  *object = static_cast<IMessageFilter*>(this);
  AddRef();
  return S_OK;
}

DWORD STDMETHODCALLTYPE BusyFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO interface_info) {
  // COM may pass no interface information; such a call cannot be recognised as automation and is
  // handled even during the busy time.
  const bool automation_call = interface_info != nullptr && interface_info->iid == IID_IDispatch;
  if (automation_call && std::chrono::steady_clock::now() < busy_until_) return SERVERCALL_REJECTED;
  return SERVERCALL_ISHANDLED;
}

}  // namespace pubserver::win32
