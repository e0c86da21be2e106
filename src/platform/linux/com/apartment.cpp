// Per-thread runtime state: the apartment kind with its nesting count, and the thread's
// error information. Both belong to the thread, as on Windows.

#include "platform/automation_runtime.h"
#include "platform/linux/com/apartment.h"

namespace {

struct ThreadState {
  int initialized = 0;  // balanced CoInitializeEx calls still open
  DWORD kind = 0;
  IErrorInfo* error_info = nullptr;

  ~ThreadState() { drop_error_info(); }

  void drop_error_info() {
    if (error_info != nullptr) {
      IErrorInfo* old = error_info;
      error_info = nullptr;
      old->Release();
    }
  }
};

thread_local ThreadState state;

}  // namespace

namespace tarvoke::com {

bool thread_is_initialized() { return state.initialized > 0; }

}  // namespace tarvoke::com

HRESULT CoInitializeEx(void* reserved, DWORD flags) {
  if (reserved != nullptr) return E_INVALIDARG;
  const DWORD kind = flags & COINIT_APARTMENTTHREADED;
  if (state.initialized > 0) {
    if (state.kind != kind) return RPC_E_CHANGED_MODE;
    ++state.initialized;
    return S_FALSE;
  }
  state.kind = kind;
  state.initialized = 1;
  return S_OK;
}

void CoUninitialize() {
  if (state.initialized == 0) return;
  if (--state.initialized == 0) state.drop_error_info();
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  if (state.error_info == nullptr) return S_FALSE;
  *info = state.error_info;  // the thread's reference passes to the caller
  state.error_info = nullptr;
  return S_OK;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  if (info != nullptr) info->AddRef();
  state.drop_error_info();
  state.error_info = info;
  return S_OK;
}

// The Linux runtime hands a rejected call straight back: the automation layer's own retry is
// the only one there.
void tarvoke::platform::set_busy_retry_deadline(std::optional<std::chrono::steady_clock::time_point>) {}
void tarvoke::platform::register_busy_retry_filter() {}
void tarvoke::platform::revoke_busy_retry_filter() {}
