#pragma once
// The styles of spans and paragraphs, read from the property lists libmspub gives with them.

#include <librevenge/librevenge.h>

#include "render/document/text_flow.h"

namespace pubserver {

SpanStyle read_span_style(const librevenge::RVNGPropertyList& list);
ParagraphStyle read_paragraph_style(const librevenge::RVNGPropertyList& list);

}  // namespace pubserver
