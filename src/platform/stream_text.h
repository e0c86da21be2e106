#pragma once
// Inside the platform layer: writing text to one of the process's own streams, the only part
// of the console that differs between the systems.

#include <string_view>

#include "platform/console.h"

namespace tarvoke::platform {

// Writes all of `utf8` to the stream now; a failed write (no such stream, a reader that went
// away, a full disk) drops the rest, since there is nowhere to report it.
void write_stream_text(Stream stream, std::string_view utf8);

// Whether the stream is a terminal that can take a status line rewritten in place.
bool stream_is_terminal(Stream stream);

}  // namespace tarvoke::platform
