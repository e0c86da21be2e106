#pragma once
// The renderer behind "ExportAsFixedFormat": one Publisher document to one PDF.

#include <string>

#include "common/expected.h"
#include "render/document/document.h"

namespace pubserver {

// How the PDF reaches its target. `through_temporary`: a temporary name beside the target,
// renamed when complete, for a target that may be someone's file. `in_place`: the target is
// written itself, for a caller that named a temporary file of its own and removes it on failure
// (so that a server killed half-way leaves no second name behind).
enum class TargetWrite { through_temporary, in_place };

// Renders the document at `source` to a PDF at `target`. On failure returns a description a
// user can act on, and leaves nothing at `target`.
tarvoke::Expected<tarvoke::Ok, std::string> render_pub_to_pdf(const std::string& source, const std::string& target,
                                                              TargetWrite write = TargetWrite::through_temporary);

// What the document at `source` holds, as the renderer reads it (document/dump.h prints it);
// the same failures as render_pub_to_pdf.
tarvoke::Expected<Document, std::string> read_pub_document(const std::string& source);
}
