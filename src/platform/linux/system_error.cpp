#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

#include "common/format.h"
#include "common/unicode.h"

namespace tarvoke::platform {

SystemError system_error(std::uint32_t code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not live in `buffer`.
  const char* message = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return SystemError{code, format("{} (os error {})", utf8_valid(message), code)};
}

SystemError last_system_error() { return system_error(static_cast<std::uint32_t>(errno)); }

}  // namespace tarvoke::platform
