#include "automation/dispatch.h"

#include <string>
#include <thread>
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
  ~ExceptionRecord() { clear(); }
  void clear() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    info = EXCEPINFO{};
  }
  // A server may leave the record to be filled only when asked; then it is asked now.
  void fill_in() {
    if (info.pfnDeferredFillIn == nullptr) return;
    const auto fill = info.pfnDeferredFillIn;
    info.pfnDeferredFillIn = nullptr;
    fill(&info);
  }
  // The record's own failure code: its scode, which counts only when no wCode is given (a
  // record carries one or the other); 0 when it has none.
  HRESULT code() const { return info.wCode == 0 ? info.scode : 0; }
};

using Clock = platform::MonotonicClock;

// The thread's busy-retry deadline for the message filter, for the length of one call.
class FilterDeadline {
 public:
  explicit FilterDeadline(std::optional<Clock::time_point> until) { platform::set_busy_retry_deadline(until); }
  FilterDeadline(const FilterDeadline&) = delete;
  FilterDeadline& operator=(const FilterDeadline&) = delete;
  ~FilterDeadline() { platform::set_busy_retry_deadline(std::nullopt); }
};

// Whether a call the server turned away as busy is made again; if so, waits first.
bool wait_to_retry(HRESULT code, const std::optional<Clock::time_point>& retry_until) {
  if (!is_server_busy(code) || !retry_until) return false;
  const auto now = Clock::now();
  if (now >= *retry_until) return false;
  const auto left = *retry_until - now;
  std::this_thread::sleep_for(left < busy_retry_interval ? left : Clock::duration(busy_retry_interval));
  return true;
}

// The text of a failed GetIDsOfNames: only an unknown name means the member is missing.
std::string lookup_failure_text(std::string_view member, HRESULT code) {
  if (code == DISP_E_UNKNOWNNAME) return format("member '{}' not found: {}", member, error_text_of_failed_call(code));
  return format("looking up member '{}' failed: {}", member, error_text_of_failed_call(code));
}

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
                                 std::span<const Variant> arguments,
                                 std::optional<platform::MonotonicClock::time_point> retry_until) {
  IDispatch* const target = object.get();
  const FilterDeadline filter_deadline(retry_until);
  // Looked up afresh every time: the object may be a new one after a restart.
  DISPID dispid = DISPID_UNKNOWN;
  HRESULT looked_up = S_OK;
  {
    std::basic_string<OLECHAR> name = ole_string(member);
    LPOLESTR names[] = {name.data()};
    do {
      looked_up = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    } while (wait_to_retry(looked_up, retry_until));
  }
  if (FAILED(looked_up)) return unexpected(ComError{lookup_failure_text(member, looked_up), looked_up});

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
  HRESULT invoked = S_OK;
  for (;;) {
    invoked =
        target->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &raw_result, &exception.info, nullptr);
    if (!wait_to_retry(invoked, retry_until)) break;
    VariantClear(&raw_result);
    exception.clear();
  }
  Variant result = Variant::adopt(raw_result);
  if (SUCCEEDED(invoked)) return result;

  // The server's own code for an exception it raised says more than DISP_E_EXCEPTION.
  HRESULT code = invoked;
  if (invoked == DISP_E_EXCEPTION) {
    exception.fill_in();
    if (exception.code() != 0) code = exception.code();
  }
  const std::string text = error_text_of_failed_call(code);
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
