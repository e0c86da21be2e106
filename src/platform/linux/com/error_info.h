#pragma once
// An in-process IErrorInfo holding the texts a server sent with a failed call.

#include "platform/automation_runtime.h"
#include "platform/wire/frame_codec.h"

namespace tarvoke::com {

// A new error-information object with one reference, or null when memory runs out.
IErrorInfo* make_error_info(const wire::ErrorRecord& record);

}  // namespace tarvoke::com
