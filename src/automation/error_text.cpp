#include "automation/error_text.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "automation/bstr_text.h"
#include "common/format.h"

namespace tarvoke {

namespace {

// Frees one BSTR when it goes out of scope.
class OwnedBstr {
 public:
  OwnedBstr() = default;
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  ~OwnedBstr() { SysFreeString(text_); }
  BSTR* out() { return &text_; }
  BSTR get() const { return text_; }
  bool empty() const { return SysStringLen(text_) == 0; }

 private:
  BSTR text_ = nullptr;
};

// The restricted description when it is not empty, else the plain one of the restricted
// interface; nothing when both are empty or the object does not have that interface.
std::optional<std::string> restricted_explanation(IErrorInfo* info) {
  IRestrictedErrorInfo* restricted = nullptr;
  if (FAILED(info->QueryInterface(IID_IRestrictedErrorInfo, reinterpret_cast<void**>(&restricted))) ||
      restricted == nullptr) {
    return std::nullopt;
  }
  OwnedBstr description;
  OwnedBstr restricted_description;
  OwnedBstr capability_sid;
  HRESULT error = 0;
  std::optional<std::string> explanation;
  if (SUCCEEDED(restricted->GetErrorDetails(description.out(), &error, restricted_description.out(),
                                            capability_sid.out()))) {
    const OwnedBstr& chosen = restricted_description.empty() ? description : restricted_description;
    // Judged before trimming: a description of white space only still stands, as nothing.
    if (!chosen.empty()) explanation = utf8_from_bstr_trimmed(chosen.get());
  }
  restricted->Release();
  return explanation;
}

std::string explanation_from(IErrorInfo* info) {
  if (auto explanation = restricted_explanation(info)) return std::move(*explanation);
  OwnedBstr description;
  info->GetDescription(description.out());
  return utf8_from_bstr_trimmed(description.get());
}

}  // namespace

std::string hresult_hex(HRESULT code) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const auto bits = static_cast<std::uint32_t>(code);
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text.push_back(digits[(bits >> shift) & 0xF]);
  return text;
}

std::string error_text(HRESULT code, IErrorInfo* info) {
  // With error information the server has spoken; the system's table would only guess, so it
  // is not asked even when the server's description is empty.
  const std::string explanation =
      info != nullptr ? explanation_from(info) : platform::hresult_system_message(code);
  if (explanation.empty()) return hresult_hex(code);
  return format("{} ({})", explanation, hresult_hex(code));
}

std::string error_text_of_failed_call(HRESULT code) {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
  std::string text = error_text(code, info);
  if (info != nullptr) info->Release();
  return text;
}

}  // namespace tarvoke
