#pragma once
// A stream of an OLE2 document, read whole, for the readers of what libmspub drops.

#include <librevenge-stream/librevenge-stream.h>

#include <optional>
#include <vector>

namespace pubserver {

// Nothing when the document has no such stream, or when it holds more than any real
// document's drawing or Contents does (64 MiB).
std::optional<std::vector<unsigned char>> read_whole_stream(librevenge::RVNGInputStream& document, const char* name);

}  // namespace pubserver
