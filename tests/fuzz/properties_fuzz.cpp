// The reader of a document's summary information property set (its title, author and dates,
// in the set's own code page).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/read/ole/summary_information.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  (void)pubserver::read_summary_information(bytes);
  return 0;
}
