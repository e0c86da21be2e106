/*
 * Gives Variant its move assignment and its factories, which write a type tag and payload straight
 * into an empty VARIANT, so that the destructor's VariantClear later frees what was stored.
 */
#include "automation/variant.h"

#include <new>
#include <string>

#include "automation/bstr_text.h"

namespace tarvoke {

Variant& Variant::operator=(Variant&& other) noexcept {
  // Assigning to itself must do nothing, or VariantClear would free the value being kept.
  if (this != &other) {
    VariantClear(&value_);
    value_ = other.value_;
    VariantInit(&other.value_);
  }
  return *this;
}

Variant Variant::i4(std::int32_t value) {
  Variant made;
  made.value_.vt = VT_I4;
  made.value_.lVal = value;
  return made;
}

Variant Variant::boolean(bool value) {
  Variant made;
  made.value_.vt = VT_BOOL;
  made.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return made;
}

Variant Variant::text(std::string_view utf8) {
  BSTR converted = to_bstr(utf8);  // may end the program, before anything is owned
  Variant made;
  made.value_.vt = VT_BSTR;
  made.value_.bstrVal = converted;
  return made;
}

Variant Variant::adopt(const VARIANT& raw) {
  Variant made;
  // A bitwise copy, not VariantCopy: no string is duplicated and no reference added, so the caller
  // must not clear `raw` afterwards.
  made.value_ = raw;
  return made;
}

BSTR to_bstr(std::string_view utf8) {
  if (utf8.empty()) return nullptr;
  const std::basic_string<OLECHAR> units = ole_string(utf8);
  BSTR text = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
  // Out of memory ends the program here as anywhere else.
  if (text == nullptr) throw std::bad_alloc();
  return text;
}

}  // namespace tarvoke
