#include "session/com_apartment.h"

#include "automation/error_text.h"
#include "platform/automation_runtime.h"

namespace tarvoke {

Expected<ComApartment, ComError> ComApartment::enter() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(result)) return ComApartment();
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
  ComError error{error_text(result, info), result};
  if (info != nullptr) info->Release();
  // A failed set-up is not balanced by CoUninitialize.
  return unexpected(std::move(error));
}

ComApartment::~ComApartment() {
  if (entered_) CoUninitialize();
}

}  // namespace tarvoke
