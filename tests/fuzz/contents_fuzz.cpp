// The readers of a "Contents" stream: the chunk table of Publisher 2.0-2000 documents with
// what is read from it beside tables and fills (pages and their order, Publisher 2.0
// pictures, grouped pictures, 3.0/97 autoshapes, the order libmspub draws each page's
// objects in), and the palette, shapes' pages and table cells of 2002 and later; and the
// Normal style named in a 2002+ text stream, its runs' Latin fonts, its outlined letters and
// its lists (its seeds are those streams).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/unicode.h"

#include "render/read/chunks_2k/autoshapes.h"
#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/chunks_2k/document_pages.h"
#include "render/read/chunks_2k/drawn_order.h"
#include "render/read/chunks_2k/grouped_pictures.h"
#include "render/read/quill_2002/chunks.h"
#include "render/read/quill_2002/inline_objects.h"
#include "render/read/quill_2002/latin_fonts.h"
#include "render/read/quill_2002/lists.h"
#include "render/read/quill_2002/normal_style.h"
#include "render/read/chunks_2k/pictures.h"
#include "render/read/quill_2002/text_outline.h"
#include "render/read/quill_2002/text_fields.h"
#include "render/read/escher_2002/shapes.h"
#include "render/read/escher_2002/table_cells.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  // Either reader libmspub may take: the text in this stream (Publisher 2.0-97) or beside it
  // (98 and 2000).
  for (const bool text_in_contents : {false, true}) {
    const auto contents = pubserver::read_contents_chunks(bytes, text_in_contents);
    if (!contents) continue;
    (void)pubserver::read_document_pages(*contents);
    const auto pictures = pubserver::read_pictures_2_0(*contents);
    (void)pubserver::drawn_order(*contents);
    (void)pubserver::text_boxes_by_story(*contents);
    std::vector<unsigned char> corrected = contents->bytes;
    (void)pubserver::detach_pictures_read_2_0(*contents, pictures, corrected);
    (void)pubserver::lift_grouped_pictures(*contents, corrected);
    (void)pubserver::put_autoshapes_where_libmspub_reads_them(*contents, corrected);
    for (const auto& chunk : contents->chunks) {
      (void)contents->page_of(chunk);
      (void)pubserver::object_place(*contents, chunk, 0x0c);
    }
  }
  (void)pubserver::palette(bytes);
  (void)pubserver::pages_of_shapes(bytes, {1, 2, 3, 1024, 1025});
  (void)pubserver::read_table_cell_alignments(bytes);
  (void)pubserver::name_normal_style(bytes);
  (void)pubserver::read_story_places(bytes);
  (void)pubserver::name_latin_fonts(bytes);
  // The outlined letters of a text stream, given to a text made of the story's own letters.
  for (const auto& [shape, story] : pubserver::read_letter_outlines(bytes, bytes)) {
    pubserver::TextFlow flow;
    flow.append({}, tarvoke::utf8_from_utf16(story.text));
    (void)pubserver::apply_letter_outlines(flow, story);
  }
  // The list items of a text stream's stories, given to a text of the story's own paragraphs.
  for (const auto& [shape, story] : pubserver::read_lists(bytes, bytes)) {
    pubserver::TextFlow flow;
    std::u16string paragraph;
    for (const char16_t unit : story.text + u'\r') {
      if (unit != u'\r') {
        paragraph.push_back(unit);
        continue;
      }
      flow.paragraphs.emplace_back();
      flow.append({}, tarvoke::utf8_from_utf16(paragraph));
      paragraph.clear();
    }
    (void)pubserver::apply_lists(flow, story);
  }
  // The objects set inline in a text stream's stories, put into a text with a place for each.
  for (auto& [shape, objects] : pubserver::read_inline_objects(bytes, bytes)) {
    pubserver::TextFlow flow;
    flow.append({}, "text");
    std::vector<pubserver::TextPosition> places;
    for (const pubserver::InlineObject& object : objects) places.push_back({0, object.anchor % 5});
    (void)pubserver::put_inline_objects(flow, places, objects);
  }
  for (const auto& [shape, fields] : pubserver::read_page_number_fields(bytes, bytes)) {
    pubserver::TextFlow flow;
    flow.append({}, "# of #");
    (void)pubserver::fill_page_number_fields(flow, fields, 3);
  }
  return 0;
}
