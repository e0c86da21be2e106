#include "session/com_apartment.h"

#include "automation/error_text.h"
#include "platform/automation_runtime.h"

namespace tarvoke {

Expected<ComApartment, ComError> ComApartment::enter() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(result)) {
    // A busy Office application turns calls away; the filter has COM ask it again.
    platform::register_busy_retry_filter();
    return ComApartment();
  }
  // A failed set-up is not balanced by CoUninitialize.
  return unexpected(ComError{error_text_of_failed_call(result), result});
}

ComApartment::~ComApartment() {
  if (!entered_) return;
  platform::revoke_busy_retry_filter();
  CoUninitialize();
}

}  // namespace tarvoke
