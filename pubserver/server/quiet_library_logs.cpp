/*
 * Installs a do-nothing GLib log handler for a fixed list of domains, once per process; messages
 * from other domains keep the handler they had.
 */
#include "quiet_library_logs.h"

#include <glib.h>

#include <mutex>

namespace pubserver {

namespace {

void discard(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void quiet_library_logs() {
  static std::once_flag once;
  std::call_once(once, [] {
    // G_LOG_LEVEL_MASK leaves out the fatal and recursion flags, and GLib skips a handler that
    // lacks a flag the message carries. A fatal message still aborts, but silently.
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (const char* domain : {"GLib", "GLib-GObject", "GLib-GIO", "Pango", "PangoCairo", "PangoFc", "GdkPixbuf",
                               "Gdk", "HarfBuzz", "Fontconfig"}) {
      g_log_set_handler(domain, levels, discard, nullptr);
    }
  });
}

}  // namespace pubserver
