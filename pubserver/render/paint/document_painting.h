#pragma once
// The painting stage of a document read whole: each page written, in the document's order,
// through a device of `devices` (and one blank page for a document without a page written, as
// Publisher exports an empty publication); its text laid out item by item as the walk
// reaches it (paint/page_items).

#include <pango/pango.h>

#include <string>

#include "page_devices.h"
#include "render/document/document.h"

namespace pubserver {

// What a page lets go once it is painted: what its items draw (its path, picture bytes, text),
// so that a document's pictures are not all held until the PDF is finished, or its items too,
// for a document nobody reads back; or nothing, to paint it again.
enum class AfterPainting { keep, forget_drawings, forget_items };

// The language most of the document's text is in (BCP 47, as its runs say it); empty when
// the text says none.
std::string document_language(const Document& document);

void paint_document(Document& document, PageDevices& devices, PangoContext* text,
                    AfterPainting after = AfterPainting::forget_drawings);

}  // namespace pubserver
