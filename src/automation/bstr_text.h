#pragma once
// Text in and out of the automation runtime's strings.

#include <string>
#include <string_view>

#include "platform/automation_runtime.h"

namespace tarvoke {

// UTF-8 of a BSTR's units (its stored length, not its first NUL), U+FFFD for every unpaired
// surrogate; a null BSTR is empty.
std::string utf8_from_bstr(BSTR text);

// The same without trailing white space (tab, line feed, vertical tab, form feed, carriage
// return, space).
std::string utf8_from_bstr_trimmed(BSTR text);

// UTF-16 units of `text` for the runtime's NUL-terminated strings.
std::basic_string<OLECHAR> ole_string(std::string_view text);

}  // namespace tarvoke
