#include "driver/end_pause.h"

#include "platform/console.h"

namespace tarvoke {

bool wait_at_end_pause() {
  platform::write_message(platform::Stream::out, "Press Enter to exit...");
  platform::flush_out();
  return platform::discard_input_line();
}

void end_prompt_line() {
  platform::write_message(platform::Stream::out, "\n");
  platform::flush_out();
}

void end_pause() {
  if (!wait_at_end_pause()) end_prompt_line();
}

}  // namespace tarvoke
