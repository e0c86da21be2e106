#pragma once
// An error of an operating-system call: its code and the text shown for it,
// "{} (os error {})" with the system's message and the code in decimal.

#include <cstdint>
#include <string>

namespace tarvoke::platform {

struct SystemError {
  std::uint32_t code = 0;
  std::string text;
};

// The error for a code (errno on POSIX, a Win32 error code on Windows).
SystemError system_error(std::uint32_t code);

// The error the calling thread's last failed call left behind (errno, GetLastError).
SystemError last_system_error();

}  // namespace tarvoke::platform
