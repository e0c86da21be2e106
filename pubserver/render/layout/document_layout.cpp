/*
 * Lays out the items of a document's drawn pages and stores on each a plain record of the result.
 * Linked stories are planned first, then each item is laid out with that plan, and summarise()
 * turns what comes back into lines and runs. Strings and numbers are copied out, so the record
 * does not depend on Pango's objects staying alive.
 */
#include "document_layout.h"

#include <string>
#include <variant>

namespace pubserver {

namespace {

// A face as Pango describes it, its size in pixels (points, on our PDF's page).
std::string face_name(PangoFont* font) {
  if (!font) return {};
  PangoFontDescription* description = pango_font_describe_with_absolute_size(font);
  char* text = pango_font_description_to_string(description);
  std::string out = text;
  g_free(text);
  pango_font_description_free(description);
  return out;
}

void add_lines(const PositionedText& text, std::optional<std::size_t> cell, TextLayoutSummary& summary) {
  for (const PositionedLine& placed : text.lines) {
    LaidOutLine line;
    line.cell = cell;
    line.left = placed.left;
    line.baseline = placed.baseline;
    line.column = placed.column;
    // Without a Pango line or its layout, the entry still records its place, with no text or runs.
    if (placed.line && placed.line->layout) {
      const char* characters = pango_layout_get_text(placed.line->layout);
      // Start and length count bytes in the layout's whole UTF-8 text, not characters; a run's
      // offset below counts from that same start.
      line.text.assign(characters + placed.line->start_index, static_cast<std::size_t>(placed.line->length));
      double left = 0;
      for (GSList* item = placed.line->runs; item; item = item->next) {
        const auto* run = static_cast<const PangoGlyphItem*>(item->data);
        LaidOutRun out;
        out.text.assign(characters + run->item->offset, static_cast<std::size_t>(run->item->length));
        out.face = face_name(run->item->analysis.font);
        out.left = left;
        // Pango units become points: 12288 / 1024 is 12. Runs come in visual order, so adding up
        // widths gives each left edge: widths 30 and 12 start at 0 and 30.
        out.width = static_cast<double>(pango_glyph_string_get_width(run->glyphs)) / PANGO_SCALE;
        left += out.width;
        line.runs.push_back(std::move(out));
      }
    }
    summary.lines.push_back(std::move(line));
  }
}

}  // namespace

// Nothing for an item that is neither text nor a table; a table's summary leaves `overflow` unset.
std::optional<TextLayoutSummary> summarise(const LaidOutItem& laid_out) {
  if (const auto* text = std::get_if<PositionedText>(&laid_out)) {
    TextLayoutSummary summary;
    add_lines(*text, std::nullopt, summary);
    summary.overflow = text->overflow;
    return summary;
  }
  if (const auto* table = std::get_if<LaidOutTable>(&laid_out)) {
    TextLayoutSummary summary;
    for (const LaidOutCell& cell : table->cells) add_lines(cell.text, cell.cell, summary);
    return summary;
  }
  return std::nullopt;
}

void record_document_layout(Document& document, PangoContext* text) {
  LinkedStories stories;
  // Must run before the loop, which hands `stories` to each item's layout.
  plan_linked_stories(document, text, stories);
  for (Page& page : document.pages) {
    if (!page.written || !page.items_drawn) continue;
    for (std::size_t i = 0; i < page.items.size(); ++i) {
      page.items[i].layout = summarise(lay_out_item(text, page.items, i, stories));
    }
  }
}

}  // namespace pubserver
