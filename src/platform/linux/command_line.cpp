/*
 * Copies the program's arguments from main into owned strings, byte for byte, leaving out argv[0].
 */
#include "platform/command_line.h"

namespace tarvoke::platform {

std::vector<NativeString> command_line_operands(int argc, char** argv) {
  std::vector<NativeString> operands;
  for (int i = 1; i < argc; ++i) operands.emplace_back(argv[i]);
  return operands;
}

}  // namespace tarvoke::platform
