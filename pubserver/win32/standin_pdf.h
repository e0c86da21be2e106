#pragma once
// What this build's "ExportAsFixedFormat" writes, having no renderer: a small valid PDF with
// one page that names the source document.

#include <string>
#include <string_view>

#include "common/expected.h"

namespace pubserver::win32 {

// The PDF's bytes. `source_name` (UTF-8) is drawn on the page, with '?' for what the standard
// font cannot show, and kept whole as the document's title.
std::string standin_pdf(std::string_view source_name);

// Writes the PDF for the document at `source` (a UTF-8 path) to `target` (a UTF-8 path), as
// the renderer of the Linux build would: the error is a description for the user. What it
// could not draw is always empty, as Publisher draws everything.
tarvoke::Expected<std::string, std::string> export_standin_pdf(const std::string& source, const std::string& target);

}  // namespace pubserver::win32
