#pragma once
// The layout stage of a document read whole: every page's text laid out, item by item in
// drawing order, as painting lays it out (the same calls, linked stories followed across the
// pages in their order), and what it made of each item recorded in the model for the dump.

#include <pango/pango.h>

#include "page_layout.h"
#include "render/document/document.h"

namespace pubserver {

// The lines an item's layout shows, as plain values.
std::optional<TextLayoutSummary> summarise(const LaidOutItem& laid_out);

// Fills each item's `layout` with what layout makes of it, on the pages written with their items.
void record_document_layout(Document& document, PangoContext* text);

}  // namespace pubserver
