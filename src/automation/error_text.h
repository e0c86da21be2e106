#pragma once
// The one text every COM failure is shown as: the best explanation there is, then the code.

#include <string>

#include "platform/automation_runtime.h"

namespace tarvoke {

// "{explanation} ({code})", or the code alone when there is no explanation. The explanation
// comes from `info` when there is one (its restricted description first), otherwise from the
// system's messages; the code is "0x" and eight upper-case hexadecimal digits. `info` is
// neither kept nor released.
std::string error_text(HRESULT code, IErrorInfo* info);

// error_text of a call that has just failed on this thread, with the thread's error
// information, which is taken at once (the next COM call may replace it) and released.
std::string error_text_of_failed_call(HRESULT code);

// "0x" and the eight upper-case hexadecimal digits of the code's 32 bits.
std::string hresult_hex(HRESULT code);

}  // namespace tarvoke
