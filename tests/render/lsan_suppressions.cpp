// fontconfig keeps its configuration and font cache for the life of the process and frees
// them only in FcFini, which nothing here may call while Pango's font map still uses them.
// LeakSanitizer reports those caches at exit; they are not leaks of the renderer.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Quiet about it too: the tests read the renderer's standard streams.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
