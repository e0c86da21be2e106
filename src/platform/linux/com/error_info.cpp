/*
 * Keeps its own copy of a failed call's error record and serves it through IErrorInfo, so the
 * texts outlive the answer they came in. The text getters share hand_out, which makes a new string
 * per call.
 */
#include "platform/linux/com/error_info.h"

#include <new>

#include "platform/reference_counted.h"
#include "platform/wire/variant_values.h"

namespace tarvoke::com {

namespace {

// Answers each Get* with a fresh BSTR, so the caller frees what it was given.
HRESULT hand_out(const wire::Text& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = wire::bstr_from_text(text);
  // A text the record lacks is answered with S_OK and a null BSTR; null means exhausted memory
  // only when there was a text to convert.
  if (text && *out == nullptr) return E_OUTOFMEMORY;
  return S_OK;
}

class ErrorInfo final : public platform::ReferenceCounted<IErrorInfo> {
 public:
  explicit ErrorInfo(wire::ErrorRecord record) : record_(std::move(record)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // Other interfaces, IRestrictedErrorInfo among them, are refused with a null pointer.
    if (iid == IID_IUnknown || iid == IID_IErrorInfo) {
      AddRef();
      *object = static_cast<IErrorInfo*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetGUID(GUID* guid) override {
    // The source interface is reported as IDispatch whatever the record holds.
    if (guid == nullptr) return E_POINTER;
    *guid = IID_IDispatch;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return hand_out(record_.source, source); }
  HRESULT GetDescription(BSTR* description) override {
    return hand_out(record_.description, description);
  }
  HRESULT GetHelpFile(BSTR* help_file) override { return hand_out(record_.help_file, help_file); }
  HRESULT GetHelpContext(DWORD* help_context) override {
    if (help_context == nullptr) return E_POINTER;
    *help_context = record_.help_context;
    return S_OK;
  }

 private:
  wire::ErrorRecord record_;
};

}  // namespace

IErrorInfo* make_error_info(const wire::ErrorRecord& record) {
  return new (std::nothrow) ErrorInfo(record);
}

}  // namespace tarvoke::com
