#pragma once
// The background page of a Publisher 2.0 to 2000 document, read from its "Contents" stream.
//
// Those versions keep the background (what every page shows behind its own objects) as one
// more page chunk, which the document chunk names. libmspub does not know it for what it is
// and hands it over as a page of its own, among the document's pages: an extra page, blank
// when the background holds nothing libmspub draws.

#include <librevenge-stream/librevenge-stream.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace pubserver {

// Where, among the pages libmspub hands over (0 first), the background page comes; nothing
// for other versions, for a document without one, or for a stream that cannot be read.
std::optional<std::size_t> background_page_position(librevenge::RVNGInputStream& document);

// The same, from the bytes of a "Contents" stream; for tests.
std::optional<std::size_t> background_page_position(const std::vector<unsigned char>& contents);

}  // namespace pubserver
