#pragma once
// GLib, Pango and GdkPixbuf report odd input (a font that cannot be found, a picture
// that does not decode) on stderr. The server's standard streams are not ours to write
// on, and such reports help no user, so the libraries' log domains are silenced.

namespace pubserver {

// Safe to call any number of times, from any thread.
void quiet_library_logs();

}  // namespace pubserver
