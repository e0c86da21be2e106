#pragma once
// VARIANTs and the values the wire carries, mapped once for both ends of the conversation: the
// Linux runtime's proxy turns its callers' arguments into wire values and the answers into
// VARIANTs; the Windows pubserver turns the arguments COM hands it into the same wire values
// for the shared server objects, and their answers back into VARIANTs and EXCEPINFOs.

#include <cstdint>
#include <functional>

#include "common/expected.h"
#include "platform/automation_runtime.h"
#include "platform/wire/frame_codec.h"

namespace tarvoke::com::wire {

// A new BSTR holding `text`, which the caller frees; null for nothing (the null BSTR) and when
// memory runs out, which `text` tells apart.
BSTR bstr_from_text(const Text& text);

// The units of `text`; nothing for the null BSTR.
Text text_from_bstr(BSTR text);

// Fills every field of `out` from `record`; its texts become new BSTRs the caller frees.
void fill_exception(const Exception& record, EXCEPINFO& out);

// The object id an interface argument travels as, or the HRESULT that refuses it (an object of
// another server cannot travel). Called with the null interface never: that is object 0.
using ObjectIdOf = std::function<Expected<std::uint32_t, HRESULT>(IDispatch*)>;

// One DISPPARAMS argument as a wire value. A by-reference argument (VT_BYREF, as Visual Basic
// passes a variable) travels as the value it points to, as COM marshals it: the servers never
// write arguments back. DISP_E_BADVARTYPE for a type the wire does not carry, a null reference,
// or a reference to a VARIANT that is itself a reference to a VARIANT; whatever `object_id_of`
// answers for an interface.
Expected<Value, HRESULT> value_from_variant(const VARIANT& argument, const ObjectIdOf& object_id_of);

// A wire value that is no object as a VARIANT the caller owns (a BSTR in it included); a boolean
// is VARIANT_TRUE or VARIANT_FALSE whatever number it came as. An object is the caller's to wrap
// and, like a type the wire does not carry, answers E_UNEXPECTED; a string that cannot be
// allocated answers E_OUTOFMEMORY. `out` is VT_EMPTY after any failure.
HRESULT variant_from_value(const Value& value, VARIANT& out);

}  // namespace tarvoke::com::wire
