#pragma once
// The C library's allocator gives each thread that allocates under contention an arena of its
// own, up to eight per processor. Pango sorts each new font set's fonts on a thread of its own
// (some 140 threads for a brochure, which leave three arenas behind), and each arena keeps some
// 250 KiB resident that the main thread cannot reuse. Three arenas in all keep that
// to two beside the main one; a single arena would save some 0.5 MiB more of a brochure's peak
// but makes the main thread wait on the sorting threads' allocations, 15% of the corpus's time.

namespace pubserver {

// Before the first helper thread allocates, or its arena is already made. Safe to call any
// number of times, from any thread.
void share_few_malloc_arenas();

// Hands the memory freed in every arena back to the system. The allocator keeps what it freed
// below the top of an arena, and once a large block has been freed it serves blocks up to that
// size from its arenas instead of mapping them (its threshold rises): a server's resident size
// would stay at the highest any document took it to, plus what freeing left scattered.
void return_freed_memory();

}  // namespace pubserver
