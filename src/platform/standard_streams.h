#pragma once
// The three standard streams, made safe to leave where the next open file would land.

namespace tarvoke::platform {

// Puts the null device in place of every standard stream the process was started without.
// On POSIX a closed descriptor 0, 1 or 2 is the number the next file or socket gets, and
// every line meant for that stream would then go into it: into a server's channel, for one.
// The process entry calls this first, before anything is opened.
void open_missing_standard_streams();

}  // namespace tarvoke::platform
