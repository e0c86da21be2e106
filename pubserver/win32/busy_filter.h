#pragma once
// The stand-in's message filter for the fault `startup:busy=MS`: for MS milliseconds after the
// server starts it turns every automation call away as a busy Office application does, with
// SERVERCALL_REJECTED, so COM answers the caller RPC_E_CALL_REJECTED (or has its filter
// retry). Not SERVERCALL_RETRYLATER: Wine's COM takes that as handled and runs the call.
// Calls that start or release objects are let through, as they are not the server's own
// business.

#include <windows.h>
#include <ole2.h>

#include <chrono>

namespace pubserver::win32 {

class BusyFilter final : public IMessageFilter {
 public:
  explicit BusyFilter(std::chrono::milliseconds busy_for)
      : busy_until_(std::chrono::steady_clock::now() + busy_for) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  // Owned by the server's main function for the whole life of its apartment.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD call_type, HTASK caller, DWORD tick_count,
                                             LPINTERFACEINFO interface_info) override;
  DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
  DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }

 private:
  std::chrono::steady_clock::time_point busy_until_;
};

}  // namespace pubserver::win32
