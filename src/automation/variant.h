#pragma once
// One owned VARIANT: whatever it holds (a BSTR, an interface reference) is released once,
// when it is dropped.

#include <cstdint>
#include <string_view>

#include "platform/automation_runtime.h"

namespace tarvoke {

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  Variant& operator=(Variant&& other) noexcept;
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value_); }

  static Variant i4(std::int32_t value);
  static Variant boolean(bool value);  // VARIANT_TRUE (-1) or VARIANT_FALSE
  static Variant text(std::string_view utf8);  // VT_BSTR made by to_bstr
  // Takes over `raw` and what it owns.
  static Variant adopt(const VARIANT& raw);

  const VARIANT& get() const { return value_; }
  VARTYPE type() const { return value_.vt; }

 private:
  VARIANT value_;
};

// A BSTR holding the UTF-16 form of `utf8`, or null for the empty text. The caller owns it.
BSTR to_bstr(std::string_view utf8);

}  // namespace tarvoke
