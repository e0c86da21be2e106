#include "automation/dispatch.h"

#include <string>
#include <vector>

#include "automation/bstr_text.h"
#include "automation/error_text.h"
#include "common/format.h"

namespace tarvoke {

namespace {

// The argument copies Invoke sees, in reverse order as DISPPARAMS wants them, cleared when
// dropped.
class ReversedArguments {
 public:
  explicit ReversedArguments(std::span<const Variant> arguments) : copies_(arguments.size()) {
    for (std::size_t i = 0; i < copies_.size(); ++i) {
      VariantInit(&copies_[i]);
      // A failed copy is not reported: the call goes ahead with what the copy left. (The
      // source is only read; some declarations of VariantCopy lack its const.)
      VariantCopy(&copies_[i], const_cast<VARIANT*>(&arguments[arguments.size() - 1 - i].get()));
    }
  }
  ReversedArguments(const ReversedArguments&) = delete;
  ReversedArguments& operator=(const ReversedArguments&) = delete;
  ~ReversedArguments() {
    for (auto& copy : copies_) VariantClear(&copy);
  }
  VARIANT* data() { return copies_.empty() ? nullptr : copies_.data(); }
  UINT size() const { return static_cast<UINT>(copies_.size()); }

 private:
  std::vector<VARIANT> copies_;
};

// The strings a server may have put into the exception record, freed once.
struct ExceptionRecord {
  EXCEPINFO info{};
  ExceptionRecord() = default;
  ExceptionRecord(const ExceptionRecord&) = delete;
  ExceptionRecord& operator=(const ExceptionRecord&) = delete;
  ~ExceptionRecord() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
};

}  // namespace

DispatchObject& DispatchObject::operator=(DispatchObject&& other) noexcept {
  if (this != &other) {
    reset();
    pointer_ = other.pointer_;
    other.pointer_ = nullptr;
  }
  return *this;
}

void DispatchObject::reset() {
  if (pointer_ == nullptr) return;
  IDispatch* releasing = pointer_;
  pointer_ = nullptr;
  releasing->Release();
}

Expected<Variant, ComError> call(const DispatchObject& object, std::string_view member, WORD kind,
                                 std::span<const Variant> arguments) {
  IDispatch* const target = object.get();
  // Looked up afresh every time: the object may be a new one after a restart.
  DISPID dispid = DISPID_UNKNOWN;
  HRESULT looked_up = S_OK;
  {
    std::basic_string<OLECHAR> name = ole_string(member);
    LPOLESTR names[] = {name.data()};
    looked_up = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
  }
  if (FAILED(looked_up)) {
    return unexpected(
        ComError{format("member '{}' not found: {}", member, error_text_of_failed_call(looked_up)), looked_up});
  }

  ReversedArguments copies(arguments);
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = copies.data();
  params.cArgs = copies.size();
  // A property put names its one value; a method takes its arguments by position only.
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put_id;
    params.cNamedArgs = 1;
  }

  VARIANT raw_result;
  VariantInit(&raw_result);
  ExceptionRecord exception;
  const HRESULT invoked =
      target->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &raw_result, &exception.info, nullptr);
  Variant result = Variant::adopt(raw_result);
  if (SUCCEEDED(invoked)) return result;

  const std::string text = error_text_of_failed_call(invoked);
  const std::string description = utf8_from_bstr(exception.info.bstrDescription);
  std::string message = description.empty() ? format("{}: {}", member, text)
                                            : format("{}: {} ({})", member, description, text);
  return unexpected(ComError{std::move(message), invoked});
}

Expected<DispatchObject, ComError> object_from_result(std::string_view member, Variant result) {
  const VARIANT& raw = result.get();
  if (raw.vt == VT_DISPATCH && raw.pdispVal != nullptr) {
    IDispatch* object = raw.pdispVal;
    object->AddRef();
    result = Variant();  // the result's own reference goes; the added one is handed on
    return DispatchObject(object);
  }
  result = Variant();
  return unexpected(ComError{format("{} returned no object: {}", member, error_text(TYPE_E_TYPEMISMATCH, nullptr)),
                             TYPE_E_TYPEMISMATCH});
}

}  // namespace tarvoke
