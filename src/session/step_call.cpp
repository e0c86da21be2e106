#include "session/step_call.h"

namespace tarvoke {

Expected<Variant, ComError> call_in_step(StepWatch& watch, const StepWatch::Step& step, const DispatchObject& object,
                                         std::string_view member, WORD kind, std::span<const Variant> arguments) {
  auto result = call(object, member, kind, arguments, step.deadline());
  // A server that never takes the call is as stuck as one that never answers it.
  if (!result && is_server_busy(result.error().code)) watch.kill_unresponsive_server();
  return result;
}

}  // namespace tarvoke
