/*
 * Puts questions about a document to its stream and to libmspub, and runs libmspub's parse into a
 * painter, over a changed view of the input when the caller wants one.
 */
#include "publisher_parse.h"

#include <libmspub/libmspub.h>

#include <memory>
#include <optional>

#include "property_stream_filter.h"
#include "replaced_contents.h"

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

bool is_read_as_publisher_97(librevenge::RVNGInputStream& input) {
  // libmspub takes a 2.0-2000 document for Publisher 98 or 2000 when it has this stream.
  if (!input.isStructured()) return false;
  // The caller owns the substream it is given, so the pointer frees it once its presence is known.
  const std::unique_ptr<librevenge::RVNGInputStream> quill(input.getSubStreamByName("Quill/QuillSub/CONTENTS"));
  return !quill;
}

bool parse_publisher_document(librevenge::RVNGInputStream& input, librevenge::RVNGDrawingInterface& painter,
                              bool hide_property_streams, const std::vector<unsigned char>* contents) {
  input.seek(0, librevenge::RVNG_SEEK_SET);
  librevenge::RVNGInputStream* view = &input;
  // The views stack: replaced contents lie over the filter, which lies over the input. Each refers
  // to the one below, and the optionals keep them alive until the parse returns.
  std::optional<PropertyStreamFilter> filtered;
  if (hide_property_streams) view = &filtered.emplace(*view);
  std::optional<ReplacedContents> replaced;
  if (contents) view = &replaced.emplace(*view, *contents);
  return libmspub::MSPUBDocument::parse(view, &painter);
}

}  // namespace pubserver
