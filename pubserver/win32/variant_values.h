#pragma once
// VARIANT arguments as the shared server objects (pubserver/server/) take them, and their
// answers back as VARIANTs: the same values the POSIX runtime carries over its socket.

#include <windows.h>
#include <oleauto.h>

#include "platform/posix/com/frame_codec.h"

namespace pubserver::win32 {

// A value type the objects know nothing of, so that their argument checks refuse it with
// DISP_E_TYPEMISMATCH, as they refuse anything they cannot convert.
inline constexpr std::uint16_t type_unsupported = 0xFFFF;

// One DISPPARAMS argument. A by-reference argument counts as the value it points to.
tarvoke::com::wire::Value value_from_variant(const VARIANT& argument);

// A result that is no object, as a VARIANT the caller owns (a BSTR in it included).
// Object results are the server's to wrap; they give VT_EMPTY here.
VARIANT variant_from_value(const tarvoke::com::wire::Value& value);

}  // namespace pubserver::win32
