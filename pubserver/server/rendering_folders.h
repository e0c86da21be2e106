#pragma once
// What the server reads beyond its documents, whatever it renders: the system's libraries and
// data (gdk-pixbuf's loaders, GLib's and Pango's data, the C library's locale and time zone
// files), fontconfig's configuration, fonts and caches as fontconfig itself lists them, the
// server's own folder, its own /proc entries and the few devices the libraries open.

#include "pubserver/server/sandbox.h"

namespace pubserver {

// Loads the process's font configuration to ask it for its folders, so call it before the
// process confines itself (the configuration is then ready for the first document).
FileAccess rendering_file_access();

}  // namespace pubserver
