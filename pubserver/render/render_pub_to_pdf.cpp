#include <librevenge-stream/librevenge-stream.h>

#include <exception>
#include <functional>
#include <new>
#include <vector>

#include "common/format.h"
#include "render.h"
#include "render/document/not_drawn.h"
#include "render/fonts/font_config.h"
#include "render/layout/font_substitution.h"
#include "render/layout/document_layout.h"
#include "render/libmspub/page_assembly.h"
#include "render/libmspub/translator.h"
#include "render/paint/document_painting.h"
#include "render/paint/page_devices.h"
#include "render/paint/picture_cache.h"
#include "render/pdf/page_canvas.h"
#include "render/pdf/pdf_file.h"
#include "render/read/chunks_2k/autoshapes.h"
#include "render/read/chunks_2k/contents_chunks.h"
#include "render/read/chunks_2k/document_pages.h"
#include "render/read/chunks_2k/drawn_order.h"
#include "render/read/chunks_2k/grouped_pictures.h"
#include "render/read/escher_2002/table_cells.h"
#include "render/read/quill_2002/chunks.h"
#include "render/read/quill_2002/latin_fonts.h"
#include "render/read/quill_2002/normal_style.h"
#include "render/read/chunks_2k/pictures.h"
#include "render/read/library_parse/publisher_parse.h"
#include "render/read/ole/publisher_version.h"
#include "render/read/chunks_2k/shape_fills.h"
#include "render/read/ole/source_file.h"
#include "render/read/ole/summary_information.h"
#include "render/read/chunks_2k/tables.h"
#include "render/read/quill_2002/text_outline.h"
#include "render/read/ole/whole_stream.h"
#include "render/read/escher_2002/shapes.h"

namespace pubserver {

namespace {

using Result = tarvoke::Expected<tarvoke::Ok, std::string>;

// What the document's text asked of the fonts: the face drawn for each font it names, and how
// many characters no face has.
RenderReport report_of(const FontUse& use) {
  RenderReport report;
  report.characters_not_drawn = use.characters_left_out;
  for (const auto& [name, carried] : use.families) {
    // A font the document carries is reported as its own face; any other name goes through the
    // font substitution to find the face that stands in for it.
    report.faces.emplace_back(name, carried ? name : chosen_face(shared_font_config(), font_family(name)));
  }
  return report;
}

// What a document is, once read: its model, and the text context its fonts are laid out in.
struct ReadDocument {
  LibmspubTranslator translator;
  Document document;
};

// Reads the document at `input` into `read`'s model: false when libmspub cannot parse it.
bool read_document(librevenge::RVNGInputStream& input, ReadDocument& read, bool hide_property_streams) {
  // What libmspub drops or misreads, read from the Contents stream by the readers of the
  // document's version, decided here once: placed among libmspub's objects when its pages are
  // assembled, or (2.0-2000) corrected in a copy of the stream that libmspub reads.
  ReadBeside beside;
  std::optional<std::vector<unsigned char>> contents_for_libmspub;
  std::optional<std::vector<unsigned char>> contents_bytes;
  if (input.isStructured()) contents_bytes = read_whole_stream(input, "Contents");
  // libmspub reads a document without a text stream of its own as Publisher 2.0-97.
  const bool text_in_contents = contents_bytes && !input.existsSubStream("Quill/QuillSub/CONTENTS");
  const PublisherVersion version =
      contents_bytes ? publisher_version(*contents_bytes, text_in_contents) : PublisherVersion::unknown;
  if (has_chunk_table(version)) {
    if (const auto contents = read_contents_chunks(*contents_bytes, text_in_contents)) {
      beside.page_names = {contents->handed_over.begin(), contents->handed_over.end()};
      beside.pages_of_our_own = {contents->pages_of_our_own.begin(), contents->pages_of_our_own.end()};
      std::optional<uint32_t> background;
      std::vector<uint32_t> page_order(contents->handed_over.begin(), contents->handed_over.end());
      if (const auto pages = read_document_pages(*contents)) {
        background = pages->background;
        if (pages->background) beside.leave_out_when_blank = *pages->background;
        if (!pages->order.empty()) beside.page_order = page_order = pages->order;
      }
      // Publisher 98 and 2000 keep their text in a text stream, its page-number fields as
      // 2002 does; a page's number is its place among the document's pages.
      if (!contents->text_in_contents) {
        if (const auto text = read_whole_stream(input, "Quill/QuillSub/CONTENTS")) {
          beside.page_number_fields = read_page_number_fields(*text, text_boxes_by_story(*contents));
          beside.story_places = text_box_places(*contents);
          beside.lists = read_bullets(*text, text_boxes_by_story(*contents));
          for (const uint32_t page : page_order) {
            if (page != background) beside.page_numbers.emplace(page, static_cast<int>(beside.page_numbers.size()) + 1);
          }
        }
      }
      beside.objects.set_tables(read_tables(*contents));
      beside.objects.set_fills(read_shape_fills(*contents));
      beside.shape_order = drawn_order(*contents);
      beside.name_kind = Identity::Kind::chunk;
      std::vector<unsigned char> corrected = contents->bytes;
      std::vector<PictureOnPage> pictures = read_pictures_2_0(*contents);
      bool changed = detach_pictures_read_2_0(*contents, pictures, corrected);
      beside.objects.set_pictures(std::move(pictures));
      changed |= lift_grouped_pictures(*contents, corrected);
      if (contents->text_in_contents) changed |= put_autoshapes_where_libmspub_reads_them(*contents, corrected);
      if (changed) contents_for_libmspub = std::move(corrected);
    }
  }
  // Read here whatever libmspub makes of it: it keeps only what is ASCII, and nothing when the
  // property streams are hidden from it.
  if (input.isStructured()) {
    if (const auto stream = read_whole_stream(input, "\005SummaryInformation")) {
      beside.properties = read_summary_information(*stream);
    }
  }
  std::optional<std::vector<unsigned char>> text_for_libmspub;
  if (version == PublisherVersion::v2002_on) {
    EscherPages pages = read_escher_pages(input, *contents_bytes);
    beside.page_names = std::move(pages.handed_over);
    beside.page_numbers = std::move(pages.page_numbers);
    beside.wordart = std::move(pages.wordart);
    beside.links = std::move(pages.links);
    beside.wordart_not_drawn = pages.wordart_not_drawn;
    beside.shape_order = std::move(pages.shapes);
    beside.name_kind = Identity::Kind::shape;
    beside.backgrounds = std::move(pages.backgrounds);
    beside.table_cell_alignments = read_table_cell_alignments(*contents_bytes);
    if (const auto text = read_whole_stream(input, "Quill/QuillSub/CONTENTS")) {
      // Both corrections change the copy libmspub reads: its runs' fonts in place, then its
      // paragraph tables, moved to the copy's end.
      std::optional<std::vector<unsigned char>> latin_fonts = name_latin_fonts(*text);
      text_for_libmspub = name_normal_style(latin_fonts ? *latin_fonts : *text);
      if (!text_for_libmspub) text_for_libmspub = std::move(latin_fonts);
      beside.letter_outlines = read_letter_outlines(*text, *contents_bytes);
      beside.inline_objects = read_inline_objects(*text, *contents_bytes);
      beside.lists = read_lists(*text, *contents_bytes);
      beside.story_places = read_story_places(*contents_bytes);
      beside.page_number_fields = read_page_number_fields(*text, *contents_bytes);
      beside.text_links = read_text_links(*text, *contents_bytes);
    }
  }
  // What libmspub reads comes from the stream or the copies made for it.
  contents_bytes.reset();
  if (!parse_publisher_document(input, read.translator, hide_property_streams,
                                contents_for_libmspub ? &*contents_for_libmspub : nullptr,
                                text_for_libmspub ? &*text_for_libmspub : nullptr)) {
    return false;
  }
  read.document = assemble_document(read.translator.take_document(), beside);
  return true;
}

// A parse_failed is an answer, not an error: it lets read_and_draw try again, while an error in
// the Expected ends the work at once.
enum class Attempt { drawn, parse_failed };

// One try at the whole document: `draw` answers whether libmspub could parse it.
using Draw = std::function<tarvoke::Expected<Attempt, std::string>(librevenge::RVNGInputStream&, bool hide_property_streams)>;

Result read_and_draw(const std::string& source, const Draw& draw) {
  auto file = SourceFile::open(source);
  if (!file) return tarvoke::unexpected(std::move(file.error()));
  librevenge::RVNGInputStream& input = (*file)->stream();
  if ((*file)->empty() || !is_readable_publisher_document(input)) {
    return tarvoke::unexpected(tarvoke::format(
        "{} is not a Publisher file, or comes from a Publisher version that cannot be converted (Publisher 1.0)",
        source));
  }
  for (const bool hide_property_streams : {false, true}) {
    if (hide_property_streams && !has_property_streams(input)) break;
    auto attempt = draw(input, hide_property_streams);
    if (!attempt) return tarvoke::unexpected(std::move(attempt.error()));
    if (*attempt == Attempt::drawn) return tarvoke::Ok{};
  }
  return tarvoke::unexpected(tarvoke::format("{} is damaged: Publisher's data in it cannot be read", source));
}

Result attempt(const std::string& source, const std::function<Result()>& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return tarvoke::unexpected(tarvoke::format("not enough memory to convert {}", source));
  } catch (const std::exception& error) {
    // libmspub reports some faults of a document by throwing.
    return tarvoke::unexpected(tarvoke::format("{} is damaged: {}", source, error.what()));
  }
}

}  // namespace

Result render_pub_to_pdf(const std::string& source, const std::string& target, TargetWrite write,
                          RenderReport* report) {
  return attempt(source, [&] {
    return read_and_draw(source, [&](librevenge::RVNGInputStream& input, bool hide_property_streams)
                                     -> tarvoke::Expected<Attempt, std::string> {
      auto pdf = PdfFile::create(target, write == TargetWrite::in_place);
      if (!pdf) return tarvoke::unexpected(std::move(pdf.error()));
      ReadDocument read;
      // The PDF file is dropped unseen (its destructor removes it) when the parse fails.
      if (!read_document(input, read, hide_property_streams)) return Attempt::parse_failed;
      CanvasDevices devices(**pdf);
      // A picture drawn in several frames is decoded once for the document.
      DocumentPictures pictures;
      // Nothing reads the document back: the PDF is all that is kept of a page.
      paint_document(read.document, devices, read.translator.text_context(), AfterPainting::forget_items);
      auto committed = (*pdf)->commit();
      if (!committed) return tarvoke::unexpected(std::move(committed.error()));
      if (report) {
        *report = report_of(read.translator.font_use());
        Document counted;
        counted.characters_not_drawn = report->characters_not_drawn;
        counted.pictures_not_drawn = read.document.pictures_not_drawn;
        counted.wordart_not_drawn = read.document.wordart_not_drawn;
        report->not_drawn = not_drawn_summary(counted);
      }
      return Attempt::drawn;
    });
  });
}

tarvoke::Expected<Document, std::string> read_pub_document(const std::string& source) {
  Document document;
  auto read = attempt(source, [&] {
    return read_and_draw(source, [&](librevenge::RVNGInputStream& input, bool hide_property_streams)
                                     -> tarvoke::Expected<Attempt, std::string> {
      ReadDocument read;
      if (!read_document(input, read, hide_property_streams)) return Attempt::parse_failed;
      record_document_layout(read.document, read.translator.text_context());
      document = std::move(read.document);
      const RenderReport fonts = report_of(read.translator.font_use());
      document.text_faces = fonts.faces;
      document.characters_not_drawn = fonts.characters_not_drawn;
      return Attempt::drawn;
    });
  });
  if (!read) return tarvoke::unexpected(std::move(read.error()));
  return document;
}

tarvoke::Expected<std::string, std::string> trace_pub_document(const std::string& source) {
  std::string trace;
  auto read = attempt(source, [&] {
    return read_and_draw(source, [&](librevenge::RVNGInputStream& input, bool hide_property_streams)
                                     -> tarvoke::Expected<Attempt, std::string> {
      std::string attempt;
      ReadDocument read;
      if (!read_document(input, read, hide_property_streams)) return Attempt::parse_failed;
      TraceDevices devices(attempt);
      paint_document(read.document, devices, read.translator.text_context(), AfterPainting::forget_items);
      trace = std::move(attempt);
      return Attempt::drawn;
    });
  });
  if (!read) return tarvoke::unexpected(std::move(read.error()));
  return trace;
}

}  // namespace pubserver
