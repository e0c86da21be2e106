#include "driver/end_pause.h"

#include "platform/console.h"

namespace tarvoke {

void end_pause() {
  platform::write_message(platform::Stream::out, "Press Enter to exit...");
  platform::flush_out();
  platform::discard_input_line();
}

}  // namespace tarvoke
