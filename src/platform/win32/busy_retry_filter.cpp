// The client's message filter: an Office application that is starting, showing a dialog or
// busy turns calls away (SERVERCALL_RETRYLATER or SERVERCALL_REJECTED), and COM then asks the
// caller's filter whether to try again. This one says yes, every quarter second, until the
// deadline of the worker's running step; after it, or with no step running, the call fails
// with RPC_E_CALL_REJECTED and the worker treats the server as hung.

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/automation_runtime.h"

namespace tarvoke::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD retry_interval_ms = 250;
// Below this, COM retries at once instead of waiting (IMessageFilter::RetryRejectedCall).
constexpr DWORD least_wait_ms = 100;
constexpr DWORD cancel_call = static_cast<DWORD>(-1);

thread_local std::optional<Clock::time_point> busy_retry_deadline;

class BusyRetryFilter final : public IMessageFilter {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IMessageFilter)) return E_NOINTERFACE;
    *object = static_cast<IMessageFilter*>(this);
    AddRef();
    return S_OK;
  }
  // One filter per thread, living as long as the thread: counting is not needed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
    return SERVERCALL_ISHANDLED;
  }
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD reject_type) override {
    if (reject_type != SERVERCALL_RETRYLATER && reject_type != SERVERCALL_REJECTED) return cancel_call;
    if (!busy_retry_deadline) return cancel_call;
    const auto now = Clock::now();
    if (now >= *busy_retry_deadline) return cancel_call;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*busy_retry_deadline - now).count();
    return std::clamp<DWORD>(static_cast<DWORD>(std::min<long long>(left, retry_interval_ms)), least_wait_ms,
                             retry_interval_ms);
  }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }
};

thread_local BusyRetryFilter filter;

}  // namespace

void set_busy_retry_deadline(std::optional<Clock::time_point> deadline) { busy_retry_deadline = deadline; }

void register_busy_retry_filter() {
  IMessageFilter* previous = nullptr;
  // A failure leaves COM's default behaviour, under which the automation layer still retries.
  if (SUCCEEDED(CoRegisterMessageFilter(&filter, &previous)) && previous != nullptr) previous->Release();
}

void revoke_busy_retry_filter() {
  IMessageFilter* previous = nullptr;
  if (SUCCEEDED(CoRegisterMessageFilter(nullptr, &previous)) && previous != nullptr) previous->Release();
}

}  // namespace tarvoke::platform
