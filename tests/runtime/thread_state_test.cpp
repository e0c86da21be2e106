// Per-thread runtime state: apartment kind and nesting, and the thread's error information.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/automation_runtime.h"

namespace {

// Exercises the runtime's per-thread COM state: the apartment count and the error information
// slot. The stack-allocated error object only counts references and never deletes itself, so the
// tests can read who holds it: 1 for the test alone, 2 while the thread's slot holds it too.
// Successful CoInitializeEx calls are matched by CoUninitialize, because state left on the thread
// would reach a later test that runs on it.
class TrackedErrorInfo final : public IErrorInfo {
 public:
  std::atomic<ULONG> references{1};
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
  HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetHelpFile(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetHelpContext(DWORD*) override { return E_NOTIMPL; }
};

TEST(Apartment, NestingIsCountedAndTheKindCannotChange) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  // The refused call adds nothing to the count, which goes 1, 2, 2 and then back to 0 with the two
  // calls below.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  CoUninitialize();
  // Fully torn down: a new kind may be chosen.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
  CoUninitialize();  // one too many is harmless
}

TEST(Apartment, CreatingWithoutInitialisationFails) {
  CLSID clsid{};
  // Starts as a non-null dummy so that the last check proves the failing call cleared the output.
  IDispatch* object = reinterpret_cast<IDispatch*>(0x1);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
}

TEST(ErrorInfo, GetHandsItOverOnceAndSetReplacesIt) {
  TrackedErrorInfo first;
  TrackedErrorInfo second;
  EXPECT_EQ(SetErrorInfo(0, &first), S_OK);
  EXPECT_EQ(first.references, 2u);
  EXPECT_EQ(SetErrorInfo(0, &second), S_OK);
  EXPECT_EQ(first.references, 1u) << "the replaced object must be released";

  IErrorInfo* taken = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &taken), S_OK);
  EXPECT_EQ(taken, &second);
  EXPECT_EQ(second.references, 2u) << "the thread's reference passes to the caller";
  // Gives back the reference that GetErrorInfo handed over, taking the count from 2 to 1.
  taken->Release();

  // The first read emptied the slot. The stale pointer in taken must also be overwritten with
  // null.
  EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
  EXPECT_EQ(taken, nullptr);
}

TEST(ErrorInfoThreaded, BelongsToItsThreadAndGoesWithCoUninitialize) {
  TrackedErrorInfo info;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  SetErrorInfo(0, &info);

  // Seeded with a value the test does not expect, so S_FALSE can only come from the other thread.
  HRESULT seen_elsewhere = E_FAIL;
  std::thread other([&seen_elsewhere] {
    IErrorInfo* taken = nullptr;
    seen_elsewhere = GetErrorInfo(0, &taken);
    if (taken != nullptr) taken->Release();
  });
  // The join must come before the read below, which would otherwise race with the thread's write.
  other.join();
  EXPECT_EQ(seen_elsewhere, S_FALSE);

  CoUninitialize();
  // Teardown must drop the slot's reference, since info lives on this stack frame and is about to
  // go away.
  EXPECT_EQ(info.references, 1u);
  IErrorInfo* taken = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
}

}  // namespace
