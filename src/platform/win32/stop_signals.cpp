#include "platform/stop_signals.h"

namespace tarvoke::platform {

// Ctrl-C and a closed console keep the system's default there: the process ends, and what it
// leaves beside the targets is recovered by the next run.
bool watch_stop_signals(std::function<void(int)>) { return false; }

const char* stop_signal_name(int) { return "a signal"; }

}  // namespace tarvoke::platform
