// Renders one document, for tests that run the renderer in a child process under limits:
// `render_one SOURCE TARGET` exits 0 when converted, 1 with the failure on stderr.
#include <cstdio>

#include "pubserver/server/malloc_arenas.h"
#include "pubserver/server/quiet_library_logs.h"
#include "render/render.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Set up as the server sets itself up.
  pubserver::quiet_library_logs();
  pubserver::share_few_malloc_arenas();
  const auto result = pubserver::render_pub_to_pdf(argv[1], argv[2]);
  if (result) return 0;
  std::fprintf(stderr, "%s\n", result.error().c_str());
  return 1;
}
