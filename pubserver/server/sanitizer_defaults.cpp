// Defaults for sanitizer builds of the server; ignored by every other build.
//
// fontconfig keeps its configuration and font cache for the life of the process (freeing them
// would pull them from under Pango's font map), so LeakSanitizer would report them at every
// exit. Pango and GLib start helper threads whose hand-offs ThreadSanitizer cannot see through
// the uninstrumented libraries. Neither is the server's own doing, and the reports would land on
// tarvoke's standard error.

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libpango-1.0.so\n"
         "called_from_lib:libpangoft2-1.0.so\n"
         "called_from_lib:libpangocairo-1.0.so\n"
         "called_from_lib:libglib-2.0.so\n"
         "called_from_lib:libgobject-2.0.so\n"
         "called_from_lib:libfontconfig.so\n";
}
