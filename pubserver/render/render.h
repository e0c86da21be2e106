#pragma once
// The renderer behind "ExportAsFixedFormat": one Publisher document to one PDF.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "render/document/document.h"

namespace pubserver {

// How the PDF reaches its target. `through_temporary`: a temporary name beside the target,
// renamed when complete, for a target that may be someone's file. `in_place`: the target is
// written itself, for a caller that named a temporary file of its own and removes it on failure
// (so that a server killed half-way leaves no second name behind).
enum class TargetWrite { through_temporary, in_place };

// What a rendered document showed of its fonts.
struct RenderReport {
  // Characters no installed font has (nor a font the document carries): left out of the PDF
  // rather than drawn as boxes.
  std::size_t characters_not_drawn = 0;
  // Each font the document's text names, and the face its text is drawn with.
  std::vector<std::pair<std::string, std::string>> faces;
  // Everything left out, named by kind with its count (document/not_drawn.h); empty where
  // everything was drawn.
  std::string not_drawn;
};

// Renders the document at `source` to a PDF at `target`. On failure returns a description a
// user can act on, and leaves nothing at `target`. `report`, when given, is filled for a
// document rendered.
tarvoke::Expected<tarvoke::Ok, std::string> render_pub_to_pdf(const std::string& source, const std::string& target,
                                                              TargetWrite write = TargetWrite::through_temporary,
                                                              RenderReport* report = nullptr);

// What the document at `source` holds, as the renderer reads it (document/dump.h prints it);
// the same failures as render_pub_to_pdf.
tarvoke::Expected<Document, std::string> read_pub_document(const std::string& source);

// Every drawing call the document's pages make, a line each, as paint/trace_device.h writes
// them; the same failures as render_pub_to_pdf.
tarvoke::Expected<std::string, std::string> trace_pub_document(const std::string& source);
}
