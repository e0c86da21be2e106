#pragma once
// What cairo 1.16 leaves out of a tagged PDF, written into the PDF it finished: the document's
// language (/Lang), its figures' alternative text (/Alt), the catalog's MarkInfo, and marked
// content a reader of the tags can follow to its end.
//
// cairo wraps a run of glyphs whose text it cannot give through the font's own map (a ligature
// met again as other letters, a space whose glyph an earlier no-break space took) in a marked
// sequence of its own, /ActualText, inside the element's sequence. Readers that end an
// element's sequence at the first EMC they meet (poppler's) lose the rest of the line there.
// Each such inner sequence is made one of the element's own (its own MCID), and the text
// around it too: the element then holds the same glyphs as several sequences in a row.

#include <string>
#include <vector>

#include "common/expected.h"

namespace pubserver {

struct TaggedPdfFinish {
  std::string language;  // BCP 47 ("es-ES"); empty: none said
  // The alternative text of each figure of the structure, in the order the figures began;
  // empty where a figure has none.
  std::vector<std::string> figure_texts;
};

// The PDF `pdf`, finished; a description of what failed when it cannot be read or written.
tarvoke::Expected<std::string, std::string> finish_tagged_pdf(const std::string& pdf, const TaggedPdfFinish& finish);

}  // namespace pubserver
