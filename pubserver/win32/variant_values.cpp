/*
 * Converts call arguments from VARIANTs to wire values and results back again. Going in,
 * references are followed to the value they point to, and whatever has no wire form becomes the
 * unsupported type instead of an error here. Coming out, the types handled are 32-bit integers,
 * booleans, error codes and text; the rest leave the VARIANT empty.
 */
#include "pubserver/win32/variant_values.h"

#include <string>

namespace pubserver::win32 {

namespace wire = tarvoke::com::wire;

namespace {

wire::Value unsupported() {
  wire::Value value;
  value.type = type_unsupported;
  return value;
}

// A null BSTR stays distinct from an empty string. The length comes from the BSTR itself, so
// embedded NULs are kept.
std::optional<std::u16string> text_of(BSTR text) {
  if (text == nullptr) return std::nullopt;
  const wchar_t* units = text;
  return std::u16string(units, units + SysStringLen(text));
}

}  // namespace

wire::Value value_from_variant(const VARIANT& argument) {
  const VARTYPE type = argument.vt;
  const bool by_reference = (type & VT_BYREF) != 0;
  // Checked once here, before the cases below read through their pointers.
  if (by_reference && argument.byref == nullptr) return unsupported();
  wire::Value value;
  // With the flag masked off, a plain VT_I4 and VT_BYREF | VT_I4 share one case, and by_reference
  // picks the member to read.
  switch (type & ~VT_BYREF) {
    case VT_EMPTY:
      if (by_reference) return unsupported();
      value.type = wire::type_empty;
      return value;
    case VT_I4:
      value.type = wire::type_i4;
      value.number = by_reference ? *argument.plVal : argument.lVal;
      return value;
    case VT_BOOL:
      value.type = wire::type_bool;
      value.number = by_reference ? *argument.pboolVal : argument.boolVal;
      return value;
    case VT_ERROR:
      value.type = wire::type_error;
      value.number = by_reference ? *argument.pscode : argument.scode;
      return value;
    case VT_BSTR:
      value.type = wire::type_text;
      value.text = text_of(by_reference ? *argument.pbstrVal : argument.bstrVal);
      return value;
    case VT_VARIANT:
      // VT_BYREF | VT_VARIANT, as Visual Basic passes a variable.
      if (!by_reference || argument.pvarVal->vt == (VT_BYREF | VT_VARIANT)) return unsupported();
      // Goes at most one level deeper: the inner VARIANT may itself refer to a number or a string,
      // but one that refers to another VARIANT was refused above.
      return value_from_variant(*argument.pvarVal);
    default:
      return unsupported();
  }
}

VARIANT variant_from_value(const wire::Value& value) {
  VARIANT result;
  VariantInit(&result);
  switch (value.type) {
    case wire::type_i4:
      result.vt = VT_I4;
      result.lVal = value.number;
      break;
    case wire::type_bool:
      result.vt = VT_BOOL;
      // Any nonzero number becomes VARIANT_TRUE, which is -1, so a 1 goes out as -1.
      result.boolVal = value.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case wire::type_error:
      result.vt = VT_ERROR;
      result.scode = value.number;
      break;
    case wire::type_text: {
      result.vt = VT_BSTR;
      if (value.text) {
        const std::wstring units(value.text->begin(), value.text->end());
        result.bstrVal = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
      }
      break;
    }
    default:
      break;
  }
  return result;
}

}  // namespace pubserver::win32
