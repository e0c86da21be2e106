#include "malloc_arenas.h"

#include <malloc.h>

#include <mutex>

namespace pubserver {

void share_one_malloc_arena() {
  static std::once_flag once;
  // A setting the allocator refuses leaves it as it was: the renderer works either way.
  std::call_once(once, [] { mallopt(M_ARENA_MAX, 1); });
}

}  // namespace pubserver
