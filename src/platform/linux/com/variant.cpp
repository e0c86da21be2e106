// VARIANT ownership: a VARIANT owns its BSTR and one reference to its interface.

#include "platform/automation_runtime.h"

void VariantInit(VARIANT* value) {
  if (value == nullptr) return;
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
  value->reserved_record[0] = value->reserved_record[1] = nullptr;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if ((value->vt & VT_BYREF) != 0) {
    // It points at what the caller owns and owns nothing itself.
    VariantInit(value);
    return S_OK;
  }
  switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_BOOL:
    case VT_ERROR:
      break;
    case VT_BSTR:
      SysFreeString(value->bstrVal);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (value->punkVal != nullptr) value->punkVal->Release();
      break;
    default:
      // A type this runtime does not know may own something it cannot free: leave it alone.
      return DISP_E_BADVARTYPE;
  }
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (target == source) return S_OK;
  switch (source->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_BOOL:
    case VT_ERROR:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  // Copy the string first, so a failed allocation leaves the target as it was.
  BSTR copied = nullptr;
  if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
    copied = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (copied == nullptr) return E_OUTOFMEMORY;
  }
  const HRESULT cleared = VariantClear(target);
  if (FAILED(cleared)) {
    SysFreeString(copied);
    return cleared;
  }
  *target = *source;
  if (source->vt == VT_BSTR) {
    target->bstrVal = copied;
  } else if ((source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN) && source->punkVal != nullptr) {
    source->punkVal->AddRef();
  }
  return S_OK;
}
