#include "malloc_arenas.h"

#include <malloc.h>

#include <mutex>

namespace pubserver {

void share_few_malloc_arenas() {
  static std::once_flag once;
  // A setting the allocator refuses leaves it as it was: the renderer works either way.
  std::call_once(once, [] { mallopt(M_ARENA_MAX, 3); });
}

void return_freed_memory() { malloc_trim(0); }

}  // namespace pubserver
