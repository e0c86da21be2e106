#include <librevenge-stream/librevenge-stream.h>

#include <exception>
#include <new>

#include "autoshapes_97.h"
#include "document_pages_2k.h"
#include "font_config.h"
#include "font_substitution.h"
#include "grouped_pictures_2k.h"
#include "common/format.h"
#include "contents_chunks_2k.h"
#include "page_painter.h"
#include "pdf_file.h"
#include "pictures_2_0.h"
#include "publisher_parse.h"
#include "quiet_library_logs.h"
#include "render.h"
#include "shape_fills_98.h"
#include "source_file.h"
#include "wordart_shapes.h"
#include "tables_97.h"

namespace pubserver {

namespace {

using Result = tarvoke::Expected<tarvoke::Ok, std::string>;

enum class Attempt { drawn, parse_failed };

RenderReport report_of(const FontUse& use) {
  RenderReport report;
  report.characters_not_drawn = use.characters_left_out;
  for (const auto& [name, carried] : use.families) {
    report.faces.emplace_back(name, carried ? name : chosen_face(shared_font_config(), font_family(name)));
  }
  return report;
}

tarvoke::Expected<Attempt, std::string> draw_document(librevenge::RVNGInputStream& input, const std::string& target,
                                                      TargetWrite write, bool hide_property_streams,
                                                      RenderReport* report) {
  auto pdf = PdfFile::create(target, write == TargetWrite::in_place);
  if (!pdf) return tarvoke::unexpected(std::move(pdf.error()));
  PagePainter painter(**pdf);
  // What libmspub drops or misreads in Publisher 2.0-2000 documents, read from their Contents
  // stream: drawn by the painter, or corrected in a copy of the stream that libmspub reads.
  std::optional<std::vector<unsigned char>> contents_for_libmspub;
  if (const auto contents = read_contents_chunks_2k(input)) {
    if (const auto pages = read_document_pages_2k(*contents)) {
      if (pages->background) painter.leave_out_when_blank(*pages->background);
      if (!pages->order.empty()) painter.write_pages_in_order(pages->order);
      painter.add_pages_of_our_own(pages->handed_over, pages->of_our_own);
    }
    painter.add_tables_read_from_document(read_tables_97(*contents));
    painter.add_shape_fills_read_from_document(read_shape_fills_98(*contents));
    painter.add_pictures_read_from_document(read_pictures_2_0(*contents));
    std::vector<unsigned char> corrected = contents->bytes;
    bool changed = lift_grouped_pictures_2k(*contents, corrected);
    // libmspub reads the documents that keep their text in this stream as Publisher 2.0-97.
    if (contents->text_in_contents) changed |= put_autoshapes_where_libmspub_reads_them(*contents, corrected);
    if (changed) contents_for_libmspub = std::move(corrected);
  }
  painter.add_wordart(read_wordart(input));
  // The PDF file is dropped unseen (its destructor removes it) when the parse fails.
  const auto* replacement = contents_for_libmspub ? &*contents_for_libmspub : nullptr;
  if (!parse_publisher_document(input, painter, hide_property_streams, replacement)) return Attempt::parse_failed;
  auto committed = (*pdf)->commit();
  if (!committed) return tarvoke::unexpected(std::move(committed.error()));
  if (report) *report = report_of(painter.font_use());
  return Attempt::drawn;
}

Result render(const std::string& source, const std::string& target, TargetWrite write, RenderReport* report) {
  auto bytes = read_source_file(source);
  if (!bytes) return tarvoke::unexpected(std::move(bytes.error()));
  librevenge::RVNGStringStream input(bytes->data(), static_cast<unsigned int>(bytes->size()));
  if (bytes->empty() || !is_readable_publisher_document(input)) {
    return tarvoke::unexpected(tarvoke::format(
        "{} is not a Publisher file, or comes from a Publisher version that cannot be converted (Publisher 1.0)",
        source));
  }
  for (const bool hide_property_streams : {false, true}) {
    if (hide_property_streams && !has_property_streams(input)) break;
    auto attempt = draw_document(input, target, write, hide_property_streams, report);
    if (!attempt) return tarvoke::unexpected(std::move(attempt.error()));
    if (*attempt == Attempt::drawn) return tarvoke::Ok{};
  }
  return tarvoke::unexpected(tarvoke::format("{} is damaged: Publisher's data in it cannot be read", source));
}

}  // namespace

Result render_pub_to_pdf(const std::string& source, const std::string& target, TargetWrite write,
                          RenderReport* report) {
  quiet_library_logs();
  try {
    return render(source, target, write, report);
  } catch (const std::bad_alloc&) {
    return tarvoke::unexpected(tarvoke::format("not enough memory to convert {}", source));
  } catch (const std::exception& error) {
    // libmspub reports some faults of a document by throwing.
    return tarvoke::unexpected(tarvoke::format("{} is damaged: {}", source, error.what()));
  }
}

}  // namespace pubserver
