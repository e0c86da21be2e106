#pragma once
// A server call made within a watched step: a server that turns the call away as busy is asked
// again until the step's deadline, and one still busy then is treated as hung.

#include <span>
#include <string_view>

#include "automation/dispatch.h"
#include "session/step_watch.h"

namespace tarvoke {

// `call` with `step`'s deadline as the time to retry; a call still rejected as busy at the
// deadline has the step's server killed (the watch's `killed` then says so) and fails with
// the server's answer.
Expected<Variant, ComError> call_in_step(StepWatch& watch, const StepWatch::Step& step, const DispatchObject& object,
                                         std::string_view member, WORD kind, std::span<const Variant> arguments = {});

}  // namespace tarvoke
