#pragma once
// The renderer behind "ExportAsFixedFormat": one Publisher document to one PDF.

#include <string>

#include "common/expected.h"

namespace pubserver {
// Renders the document at `source` to a PDF at `target`. On failure returns a description a
// user can act on, and leaves nothing at `target` (write to a temporary name beside the
// target and rename when complete, or remove on failure).
tarvoke::Expected<tarvoke::Ok, std::string> render_pub_to_pdf(const std::string& source, const std::string& target);
}
