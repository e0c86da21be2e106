/*
 * Runs classify_path over the operands in turn, all appending to one list; a file reached twice
 * stays in it twice until dedupe_inputs is called.
 */
#include "discovery/classify_path.h"
#include "discovery/discovery.h"

namespace tarvoke {

InputList discover_inputs(const std::vector<platform::NativeString>& operands, platform::Disk& system) {
  InputList list;
  for (const auto& operand : operands) classify_path(operand, list.files, list.rejected, system, &list.places);
  return list;
}

InputList discover_inputs(const std::vector<platform::NativeString>& operands) {
  return discover_inputs(operands, platform::system_disk());
}

}  // namespace tarvoke
