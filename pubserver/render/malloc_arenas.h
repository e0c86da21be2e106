#pragma once
// The C library's allocator gives each thread that allocates under contention an arena of its
// own. Pango and GLib start helper threads (fontconfig's start-up, Pango's font sorting); each
// of their arenas keeps some 250 KiB resident that the main thread cannot reuse, nearly 1 MiB
// of a small document's peak. A renderer that draws one document at a time on one thread has
// no contention worth those arenas, so every thread allocates from the main one.

namespace pubserver {

// Before the first helper thread allocates, or its arena is already made. Safe to call any
// number of times, from any thread.
void share_one_malloc_arena();

}  // namespace pubserver
