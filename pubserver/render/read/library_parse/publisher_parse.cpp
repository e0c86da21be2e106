/*
 * Recognises and parses a document through libmspub, reading it either directly or through a chain
 * of views that hide or replace streams. Recognition and parsing both rewind the input first, so
 * one can follow the other on the same stream.
 */
#include "publisher_parse.h"

#include <libmspub/libmspub.h>

#include <optional>

#include "property_stream_filter.h"
#include "render/read/ole/replaced_stream.h"

namespace pubserver {

bool is_readable_publisher_document(librevenge::RVNGInputStream& input) {
  input.seek(0, librevenge::RVNG_SEEK_SET);
  return libmspub::MSPUBDocument::isSupported(&input);
}

bool has_property_streams(librevenge::RVNGInputStream& input) {
  if (!input.isStructured()) return false;
  const unsigned count = input.subStreamCount();
  for (unsigned id = 0; id < count; ++id) {
    if (is_property_stream_name(input.subStreamName(id))) return true;
  }
  return false;
}

bool parse_publisher_document(librevenge::RVNGInputStream& input, librevenge::RVNGDrawingInterface& painter,
                              bool hide_property_streams, const std::vector<unsigned char>* contents,
                              const std::vector<unsigned char>* text) {
  input.seek(0, librevenge::RVNG_SEEK_SET);
  librevenge::RVNGInputStream* view = &input;
  // The filter keeps a reference to the stream it wraps, and `view` is a raw pointer to the
  // outermost layer, so these optionals are declared at function scope to outlive the parse.
  std::optional<PropertyStreamFilter> filtered;
  if (hide_property_streams) view = &filtered.emplace(*view);
  std::optional<ReplacedStream> replaced_contents;
  if (contents) view = &replaced_contents.emplace(*view, "Contents", *contents);
  std::optional<ReplacedStream> replaced_text;
  if (text) view = &replaced_text.emplace(*view, "Quill/QuillSub/CONTENTS", *text);
  return libmspub::MSPUBDocument::parse(view, &painter);
}

}  // namespace pubserver
