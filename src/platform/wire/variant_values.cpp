/*
 * Converts between VARIANTs and wire values, and between BSTRs and wire texts. Arguments are
 * copied out of their VARIANT, through a reference if need be, with interfaces replaced by ids
 * from the caller's callback. In the other direction texts become new BSTRs that pass to the
 * caller, while objects are left for the caller to wrap.
 */
#include "platform/wire/variant_values.h"

#include <algorithm>

namespace tarvoke::com::wire {

BSTR bstr_from_text(const Text& text) {
  if (!text) return nullptr;
  // Allocates without initial content; the copy below fills it. An empty text gives an empty BSTR,
  // not a null one.
  BSTR copy = SysAllocStringLen(nullptr, static_cast<UINT>(text->size()));
  if (copy == nullptr) return nullptr;
  // Unit for unit: OLECHAR is char16_t on Linux and wchar_t (16 bits) on Windows.
  std::copy(text->begin(), text->end(), copy);
  return copy;
}

Text text_from_bstr(BSTR text) {
  if (text == nullptr) return std::nullopt;
  // Takes the BSTR's stored length, so NULs inside the text survive.
  return std::u16string(text, text + SysStringLen(text));
}

// Strings already in `out` are overwritten, not freed, so it must own none.
void fill_exception(const Exception& record, EXCEPINFO& out) {
  out.wCode = record.code;
  out.wReserved = 0;
  out.bstrSource = bstr_from_text(record.source);
  out.bstrDescription = bstr_from_text(record.description);
  out.bstrHelpFile = bstr_from_text(record.help_file);
  out.dwHelpContext = record.help_context;
  out.pvReserved = nullptr;
  out.pfnDeferredFillIn = nullptr;
  out.scode = record.scode;
}

Expected<Value, HRESULT> value_from_variant(const VARIANT& argument, const ObjectIdOf& object_id_of) {
  const bool by_reference = (argument.vt & VT_BYREF) != 0;
  // The pointer members share one union, so this single test covers the dereferences of every case
  // below.
  if (by_reference && argument.byref == nullptr) return unexpected(DISP_E_BADVARTYPE);
  Value value;
  switch (argument.vt & ~VT_BYREF) {
    case VT_EMPTY:
      if (by_reference) return unexpected(DISP_E_BADVARTYPE);
      value.type = type_empty;
      return value;
    case VT_I4:
      value.type = type_i4;
      value.number = by_reference ? *argument.plVal : argument.lVal;
      return value;
    case VT_ERROR:
      value.type = type_error;
      value.number = by_reference ? *argument.pscode : argument.scode;
      return value;
    case VT_BOOL:
      value.type = type_bool;
      value.number = by_reference ? *argument.pboolVal : argument.boolVal;
      return value;
    case VT_BSTR:
      value.type = type_text;
      value.text = text_from_bstr(by_reference ? *argument.pbstrVal : argument.bstrVal);
      return value;
    case VT_DISPATCH: {
      value.type = type_object;
      IDispatch* object = by_reference ? *argument.ppdispVal : argument.pdispVal;
      if (object == nullptr) return value;
      auto id = object_id_of(object);
      if (!id) return unexpected(id.error());
      value.object = *id;
      return value;
    }
    case VT_VARIANT:
      // Only by reference, and one level deep, as COM allows it.
      if (!by_reference || argument.pvarVal->vt == (VT_BYREF | VT_VARIANT)) {
        return unexpected(DISP_E_BADVARTYPE);
      }
      // The inner VARIANT may still refer to a plain type, such as VT_BYREF | VT_I4, which this
      // call follows. It cannot recurse again, because the test above has ruled out another
      // reference to a VARIANT.
      return value_from_variant(*argument.pvarVal, object_id_of);
    default:
      return unexpected(DISP_E_BADVARTYPE);
  }
}

HRESULT variant_from_value(const Value& value, VARIANT& out) {
  // Resets the type without releasing old contents, so `out` must own nothing on entry.
  VariantInit(&out);
  switch (value.type) {
    case type_empty:
      return S_OK;
    case type_i4:
      out.vt = VT_I4;
      out.lVal = value.number;
      return S_OK;
    case type_error:
      out.vt = VT_ERROR;
      out.scode = value.number;
      return S_OK;
    case type_bool:
      out.vt = VT_BOOL;
      out.boolVal = value.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case type_text: {
      BSTR text = bstr_from_text(value.text);
      // A null BSTR is an error only if there was a text to copy; a null text travels as VT_BSTR
      // with a null pointer. The type is set after this test so that a failure leaves VT_EMPTY.
      if (value.text && text == nullptr) return E_OUTOFMEMORY;
      out.vt = VT_BSTR;
      out.bstrVal = text;
      return S_OK;
    }
    default:
      return E_UNEXPECTED;
  }
}

}  // namespace tarvoke::com::wire
