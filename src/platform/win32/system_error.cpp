/*
 * Turns a Windows error code into a SystemError whose text is the system's own message or, when
 * that cannot be had or is not well formed, a line saying why.
 */
#include "platform/system_error.h"

#include <windows.h>

#include "common/format.h"
#include "platform/win32/system_message.h"
#include "platform/win32/utf16.h"

namespace tarvoke::platform {

SystemError system_error(std::uint32_t code) {
  const auto message = win32::system_message(code);
  std::string explanation;
  if (!message) {
    explanation = format("OS Error {} (FormatMessageW() returned error {})", code, message.error());
  } else if (!win32::is_well_formed(*message)) {
    explanation = format("OS Error {} (FormatMessageW() returned invalid UTF-16)", code);
  } else {
    explanation = win32::utf8_from_wide(*message);
  }
  return SystemError{code, format("{} (os error {})", explanation, code)};
}

// The argument is evaluated first, before the message lookup can overwrite the thread's last
// error.
SystemError last_system_error() { return system_error(GetLastError()); }

}  // namespace tarvoke::platform
