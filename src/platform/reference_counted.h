#pragma once
// The reference counting of every COM object this project implements (the Linux runtime's
// proxies and error information, the Windows pubserver's objects and class factory): counted
// from one, thread-safe, and the object deletes itself when the last reference goes. What an
// object must do at its end (give its server object back) is its destructor's job.

#include <atomic>

#include "platform/automation_runtime.h"

namespace tarvoke::platform {

// Implements AddRef and Release of every interface in `Interfaces` at once.
template <class... Interfaces>
class ReferenceCounted : public Interfaces... {
 public:
  ReferenceCounted(const ReferenceCounted&) = delete;
  ReferenceCounted& operator=(const ReferenceCounted&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ReferenceCounted() = default;
  // Only Release deletes, so no caller can delete an object others still hold.
  virtual ~ReferenceCounted() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace tarvoke::platform
