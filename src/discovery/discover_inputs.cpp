#include "discovery/classify_path.h"
#include "discovery/discovery.h"

namespace tarvoke {

InputList discover_inputs(const std::vector<platform::NativeString>& operands, FileSystemAccess& system) {
  InputList list;
  for (const auto& operand : operands) classify_path(operand, list.files, list.rejected, system);
  return list;
}

InputList discover_inputs(const std::vector<platform::NativeString>& operands) {
  return discover_inputs(operands, system_file_system());
}

}  // namespace tarvoke
