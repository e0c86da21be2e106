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

// Whether `code` says the server is gone or cannot be reached (it died, quit, or its connection
// broke) rather than that it refused the call: the answers Windows, Wine and the Linux runtime
// give to a call on a server that no longer serves.
bool is_server_disconnect(HRESULT code);

// Whether `code` says the server is alive but turned the call away for now (it is starting,
// showing a dialog or busy): the call may be made again later.
bool is_server_busy(HRESULT code);

}  // namespace tarvoke
