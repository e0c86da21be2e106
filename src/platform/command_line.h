#pragma once
// The operands: every command-line argument after the program's name, in order, unchanged.

#include <vector>

#include "platform/native_string.h"

namespace tarvoke::platform {

// On POSIX, argv after the program name; on Windows, GetCommandLineW split by the argv rules
// (argc and argv are not used there).
std::vector<NativeString> command_line_operands(int argc, char** argv);

}  // namespace tarvoke::platform
