#pragma once
// A failed COM call as the program shows and judges it.

#include <string>

#include "platform/automation_runtime.h"

namespace tarvoke {

struct ComError {
  // The complete printable text (UTF-8); callers embed it in their own lines.
  std::string message;
  // The HRESULT of the call that failed; it tells a vanished server from an ordinary failure.
  HRESULT code = 0;
};

}  // namespace tarvoke
