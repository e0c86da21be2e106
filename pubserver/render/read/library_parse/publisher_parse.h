#pragma once
// libmspub's two entry points, with the retry that reads past its property-stream fault.

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>

#include <vector>

namespace pubserver {

// Whether libmspub recognises the input as a Publisher document it can read.
bool is_readable_publisher_document(librevenge::RVNGInputStream& input);

// Whether a failed parse is worth a second try with the property streams hidden.
bool has_property_streams(librevenge::RVNGInputStream& input);

// Runs libmspub over the input, drawing with `painter`, its Contents stream read as
// `contents` and its text stream (2002 and later) as `text` when given. False when libmspub gives up (after drawing an unknown part of the
// document: the painter's output is then unusable).
bool parse_publisher_document(librevenge::RVNGInputStream& input, librevenge::RVNGDrawingInterface& painter,
                              bool hide_property_streams, const std::vector<unsigned char>* contents = nullptr,
                              const std::vector<unsigned char>* text = nullptr);

}  // namespace pubserver
