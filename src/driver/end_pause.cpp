#include "driver/end_pause.h"

#include "platform/console.h"

namespace tarvoke {

void end_pause() {
  platform::write_message(platform::Stream::out, "Press Enter to exit...");
  platform::flush_out();
  // Ended by the end of input, not by Enter, the prompt's line is ended here: the output of the
  // next run written after it then starts on a line of its own.
  if (!platform::discard_input_line()) {
    platform::write_message(platform::Stream::out, "\n");
    platform::flush_out();
  }
}

}  // namespace tarvoke
