#include "platform/command_line.h"

#include <windows.h>

#include "platform/win32/utf16.h"
#include "platform/windows_command_line.h"

namespace tarvoke::platform {

std::vector<NativeString> command_line_operands(int, char**) {
  // The C runtime's argv went through the ANSI code page, which loses every character outside
  // it; the wide command line holds the operands as the caller passed them.
  const wchar_t* command_line = GetCommandLineW();
  auto arguments = split_windows_command_line(win32::to_u16(command_line != nullptr ? command_line : L""));
  std::vector<NativeString> operands;
  for (std::size_t i = 1; i < arguments.size(); ++i) operands.push_back(win32::to_wide(arguments[i]));
  return operands;
}

}  // namespace tarvoke::platform
