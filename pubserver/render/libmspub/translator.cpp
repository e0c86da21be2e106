/*
 * Turns a stream of librevenge callbacks into recorded pages, keeping what is open between calls
 * in member state. A shape or picture call builds its item at once, while text boxes and tables
 * are filled call by call and become items when they end. Finished items go through collect(),
 * which puts them on the last page, either in the open layer's object or in one of their own. Text
 * goes to whatever text_target() finds open, in the span style current at that moment. Start and
 * end calls may be missing or unpaired: a start first finishes what was left open, and a stray end
 * does nothing.
 */
#include "translator.h"

#include <algorithm>

#include "glyph_coverage.h"
#include "render/document/frame_rules.h"
#include "render/paint/picture.h"
#include "render/pdf/page_size.h"
#include "render/read/library_parse/graphic_style_properties.h"
#include "render/read/library_parse/properties.h"
#include "render/read/library_parse/table_properties.h"
#include "render/read/library_parse/text_cleanup.h"
#include "render/read/library_parse/text_properties.h"

namespace pubserver {

namespace {

// A missing, zero or negative side gives the fallback unclamped; so does NaN, because the test is
// written as not greater than zero. Other values are brought into the allowed page range.
double page_side(const librevenge::RVNGPropertyList& list, const char* name, double fallback) {
  const auto value = length_points(list, name);
  if (!value || !(*value > 0)) return fallback;
  return std::clamp(*value, min_page_points, max_page_points);
}

bool append_polygon(cairo_t* cr, const librevenge::RVNGPropertyList& list) {
  const librevenge::RVNGPropertyListVector* points = list.child("svg:points");
  return points && append_points(cr, *points, true);
}

bool append_polyline(cairo_t* cr, const librevenge::RVNGPropertyList& list) {
  const librevenge::RVNGPropertyListVector* points = list.child("svg:points");
  return points && append_points(cr, *points, false);
}

bool append_svg_path(cairo_t* cr, const librevenge::RVNGPropertyList& list) {
  const librevenge::RVNGPropertyListVector* path = list.child("svg:d");
  return path && append_path(cr, *path);
}

bool append_connector(cairo_t* cr, const librevenge::RVNGPropertyList& list) {
  // Path data wins over end points. The straight line is only tried when there is no usable path,
  // and it needs all four coordinates.
  if (append_svg_path(cr, list)) return true;
  const auto x1 = length_points(list, "svg:x1");
  const auto y1 = length_points(list, "svg:y1");
  const auto x2 = length_points(list, "svg:x2");
  const auto y2 = length_points(list, "svg:y2");
  if (!x1 || !y1 || !x2 || !y2) return false;
  cairo_move_to(cr, *x1, *y1);
  cairo_line_to(cr, *x2, *y2);
  return true;
}

// libmspub's calls carry no id: its objects are unnamed until the file's order names them.
Item libmspub_item(std::optional<Box> frame) {
  Item item;
  item.frame = frame;
  return item;
}

// The picture an item draws, itself or as its shape's fill.
const Picture* picture_drawn(const Item& item) {
  // The pointer returned refers into the item, so it must be used before the item is moved. For a
  // drawing made of paths, only the first one is looked at.
  if (const auto* image = std::get_if<FramedImage>(&item.drawing)) return &image->picture;
  if (const StyledPath* shape = first_path(item.drawing)) {
    if (shape->style.fill == GraphicStyle::Fill::bitmap) return &shape->style.picture;
  }
  return nullptr;
}

}  // namespace

// Text is measured with this context until defineEmbeddedFont() replaces it.
LibmspubTranslator::LibmspubTranslator() : text_context_(make_text_context()) {}

LibmspubTranslator::~LibmspubTranslator() = default;

void LibmspubTranslator::startDocument(const librevenge::RVNGPropertyList&) {}

void LibmspubTranslator::endDocument() {
  // Closing the page first also files a text box or table still open, so this has to come before
  // the document's state is recorded.
  if (page_open_) endPage();
  // take_document() calls this again after a normal end; the flag keeps the values recorded the
  // first time.
  if (ended_) return;
  ended_ = true;
  document_.last_page = page_;
  document_.ended_in_master = master_depth_ > 0;
}

// Takes only fonts of the one type tested here that come with data. Adding a font replaces
// text_context_, so a pointer obtained earlier from text_context() should not be kept across this
// call.
void LibmspubTranslator::defineEmbeddedFont(const librevenge::RVNGPropertyList& list) {
  if (text(list, "librevenge:mime-type") != "application/vnd.ms-fontobject" || !list["office:binary-data"]) return;
  const librevenge::RVNGBinaryData data = binary_data(list, "office:binary-data");
  const std::string name = text(list, "librevenge:name");
  // A font that could not be added is not listed, and the layout context stays as it was.
  if (!embedded_fonts_.add(name, data.getDataBuffer(), data.size())) return;
  document_.embedded_fonts.push_back(name);
  // Text is laid out from now on with the document's fonts as well as the system's.
  text_context_ = make_text_context(embedded_fonts_.font_map());
}

void LibmspubTranslator::setDocumentMetaData(const librevenge::RVNGPropertyList& list) {
  auto pass = [&](const char* label, std::initializer_list<const char*> names) {
    // The first value found for a label stays, so a second metadata call can only fill gaps.
    // Within one call the names are tried in order: if dc:creator is blank after cleaning,
    // meta:initial-creator gives the author.
    if (document_.metadata.count(label)) return;
    for (const char* name : names) {
      const std::string value = clean_text(text(list, name));
      if (!value.empty()) {
        document_.metadata[label] = value;
        return;
      }
    }
  };
  pass("title", {"dc:title"});
  pass("author", {"dc:creator", "meta:initial-creator"});
  pass("subject", {"dc:subject"});
  pass("keywords", {"meta:keyword"});
}

void LibmspubTranslator::startPage(const librevenge::RVNGPropertyList& list) {
  if (page_open_) endPage();
  // The fallbacks are read before page_ is overwritten, so a page without a usable size takes that
  // of the page before it, and the first page takes the letter size page_ starts with.
  page_ = {0, 0, page_side(list, "svg:width", page_.width), page_side(list, "svg:height", page_.height)};
  page_open_ = true;
  document_.pages.push_back(RawPage{page_, false, {}});
  // A layer left open on the previous page must not take in this page's items. Its late endLayer()
  // then finds depth 0 and is ignored.
  layer_depth_ = 0;
  layer_object_open_ = false;
}

void LibmspubTranslator::endPage() {
  if (!page_open_) return;
  // Objects left open by a damaged document are kept with what they have.
  if (text_object_) endTextObject();
  if (table_) endTableObject();
  // Cleared only after the text box and table are finished, because collect() drops items when no
  // page is open.
  page_open_ = false;
  layer_object_open_ = false;
  document_.pages.back().in_master = master_depth_ > 0;
}

void LibmspubTranslator::startMasterPage(const librevenge::RVNGPropertyList&) { ++master_depth_; }

// The floor matters: at -1, the next startMasterPage() would only reach 0 and collect() would take
// the master's items for page content.
void LibmspubTranslator::endMasterPage() { master_depth_ = std::max(0, master_depth_ - 1); }

// Stays in force until the next setStyle(), across pages too, for shapes that carry no style of
// their own.
void LibmspubTranslator::setStyle(const librevenge::RVNGPropertyList& list) { style_ = read_graphic_style(list); }

void LibmspubTranslator::collect(Item item) {
  // Master page content stops here, before pictures are counted, so an unreadable picture on a
  // master does not add to the count.
  if (!page_open_ || master_depth_ > 0) return;
  // A picture no decoder here reads is left out, and said.
  if (const Picture* picture = picture_drawn(item);
      picture && sniff_picture_format(picture->data.getDataBuffer(), picture->data.size()) == PictureFormat::unknown) {
    // This only counts. The item itself is still recorded below with its frame.
    ++document_.pictures_not_drawn;
  }
  std::vector<RawObject>& objects = document_.pages.back().objects;
  // Parts drawn in nested layers all join the object of the outermost one.
  if (layer_depth_ > 0 && layer_object_open_) {
    objects.back().items.push_back(std::move(item));
    return;
  }
  RawObject object;
  object.items.push_back(std::move(item));
  // An item outside any layer is complete by itself; one in a layer waits for endLayer().
  object.whole = layer_depth_ == 0;
  objects.push_back(std::move(object));
}

void LibmspubTranslator::startLayer(const librevenge::RVNGPropertyList&) {
  // The depth is counted even with no page open, so that end calls still pair up. With two nested
  // layers it runs 1, 2, 1, 0: the object is added at the first step and marked whole at the last.
  if (layer_depth_++ > 0 || !page_open_) return;
  // Whole once it ends on its page.
  document_.pages.back().objects.push_back(RawObject{{}, false});
  layer_object_open_ = true;
}

void LibmspubTranslator::endLayer() {
  if (layer_depth_ == 0) return;
  // If the page ended inside the layer, layer_object_open_ is already false and the object keeps
  // whole as false.
  if (--layer_depth_ > 0 || !layer_object_open_) return;
  document_.pages.back().objects.back().whole = true;
  layer_object_open_ = false;
}

LibmspubTranslator::MeasuredPath LibmspubTranslator::measure_path(const librevenge::RVNGPropertyList& list,
                                                                  bool (*append)(cairo_t*,
                                                                                 const librevenge::RVNGPropertyList&)) {
  // A context for measuring paths, never for drawing; one a cairo error has spoilt is made
  // anew, so that the next shape is measured as if it came first.
  if (!measure_ || cairo_status(measure_.get()) != CAIRO_STATUS_SUCCESS) {
    // One pixel is enough, since path extents do not depend on the surface's size.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    measure_.reset(cairo_create(surface));
    // The context holds its own reference to the surface, so this gives up only the local one.
    cairo_surface_destroy(surface);
  }
  cairo_t* cr = measure_.get();
  // An append that failed last time may have left part of a path behind, which would be added to
  // this one.
  cairo_new_path(cr);
  MeasuredPath measured;
  if (!append(cr, list) || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return measured;
  measured.has_path = true;
  // Copied before the path is cleared below.
  measured.path = copy_current_path(cr);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_new_path(cr);
  const Box frame{x1, y1, x2 - x1, y2 - y1};
  // The outline is still returned, so the shape can be drawn, but it has no place on the page.
  if (frame_is_absurd(frame, page_)) return measured;
  // A level line from (10, 20) to (60, 20) measures 50 by 0: it gets an extent but no frame. A 50
  // by 30 rectangle gets both.
  if (!frame.empty()) measured.frame = frame;
  if (frame.width > 0 || frame.height > 0) measured.extent = frame;
  return measured;
}

void LibmspubTranslator::draw_shape(const librevenge::RVNGPropertyList& list,
                                    bool (*append)(cairo_t*, const librevenge::RVNGPropertyList&), bool fill) {
  // A style given with the shape replaces the current one for this call and leaves style_
  // unchanged.
  GraphicStyle style = has_own_style(list) ? read_graphic_style(list) : style_;
  MeasuredPath measured = measure_path(list, append);
  // A shape filled with a picture is how later Publisher versions place pictures.
  const bool picture = fill && style.fill == GraphicStyle::Fill::bitmap;
  // Only a picture with a real area keeps text clear. Other shapes, and pictures without an area,
  // are placed by their extent alone.
  const std::optional<Box> frame = picture ? measured.frame : std::nullopt;
  Item item = libmspub_item(frame ? frame : measured.extent);
  if (picture) item.keeps_text_clear = frame;
  // No outline (libmspub's geometry gave none): an empty path, which draws nothing.
  StyledPath drawing{measured.has_path ? std::move(measured.path) : Path{}, fill, std::move(style)};
  item.drawing = std::move(drawing);
  collect(std::move(item));
}

void LibmspubTranslator::drawRectangle(const librevenge::RVNGPropertyList& list) {
  draw_shape(list, append_rectangle, true);
}
void LibmspubTranslator::drawEllipse(const librevenge::RVNGPropertyList& list) {
  draw_shape(list, append_ellipse, true);
}
void LibmspubTranslator::drawPolygon(const librevenge::RVNGPropertyList& list) {
  draw_shape(list, append_polygon, true);
}
// Open and passed as unfilled, so a bitmap fill in the current style does not make it a picture
// that keeps text clear.
void LibmspubTranslator::drawPolyline(const librevenge::RVNGPropertyList& list) {
  draw_shape(list, append_polyline, false);
}
void LibmspubTranslator::drawPath(const librevenge::RVNGPropertyList& list) { draw_shape(list, append_svg_path, true); }
void LibmspubTranslator::drawConnector(const librevenge::RVNGPropertyList& list) {
  draw_shape(list, append_connector, false);
}

void LibmspubTranslator::drawGraphicObject(const librevenge::RVNGPropertyList& list) {
  if (!list["office:binary-data"]) return;
  Picture picture;
  picture.data = binary_data(list, "office:binary-data");
  picture.mime_type = text(list, "librevenge:mime-type");
  picture.rotation_degrees = number(list, "librevenge:rotate").value_or(0);
  const Box frame = read_box(list);
  // An empty or absurd frame does not drop the picture; it only stops it from pushing text aside.
  const bool sound = !frame.empty() && !frame_is_absurd(frame, page_);
  Item item = libmspub_item(frame);
  if (sound) item.keeps_text_clear = frame;
  item.drawing = FramedImage{std::move(picture), frame};
  collect(std::move(item));
}

void LibmspubTranslator::startTextObject(const librevenge::RVNGPropertyList& list) {
  // An unfinished text box is filed with the text it has, not overwritten.
  if (text_object_) endTextObject();
  TextBox object;
  object.box = read_box(list);
  auto padding = [&](const char* name) { return std::clamp(length_points_or(list, name, 0), 0.0, 1000.0); };
  object.padding_left = padding("fo:padding-left");
  object.padding_right = padding("fo:padding-right");
  object.padding_top = padding("fo:padding-top");
  object.padding_bottom = padding("fo:padding-bottom");
  const std::string align = text(list, "draw:textarea-vertical-align");
  if (align == "middle") object.vertical_align = TextBox::VerticalAlign::middle;
  if (align == "bottom") object.vertical_align = TextBox::VerticalAlign::bottom;
  object.rotation_degrees = number(list, "librevenge:rotate").value_or(0);
  // Publisher offers up to 63 columns; a damaged count is taken as that many at most.
  object.columns = static_cast<int>(std::clamp(number(list, "fo:column-count").value_or(1), 1.0, 63.0));
  object.column_gap = std::clamp(length_points_or(list, "fo:column-gap", 0), 0.0, 1000.0);
  text_object_ = std::move(object);
  // Text arriving before the first openSpan() must not inherit the style of earlier text.
  span_ = SpanStyle{};
}

void LibmspubTranslator::endTextObject() {
  if (!text_object_) return;
  TextBox object = std::move(*text_object_);
  // Moving from an optional leaves it engaged, so it has to be reset to count as closed.
  text_object_.reset();
  // A box without text yields no item, even if it had a valid frame.
  if (object.flow.empty() || object.box.empty() || frame_is_absurd(object.box, page_)) return;
  // Copied because the object is moved into the item before the frame is last needed.
  const Box box = object.box;
  Item item = libmspub_item(box);
  item.keeps_text_clear = box;
  item.drawing = std::move(object);
  collect(std::move(item));
}

void LibmspubTranslator::startTableObject(const librevenge::RVNGPropertyList& list) {
  if (table_) endTableObject();
  Table table;
  table.box = read_box(list);
  if (const librevenge::RVNGPropertyListVector* columns = list.child("librevenge:table-columns")) {
    for (unsigned long i = 0; i < columns->count() && i < max_table_extent; ++i) {
      table.column_widths.push_back(
          std::clamp(length_points_or((*columns)[i], "style:column-width", 0), 0.0, max_page_points));
    }
  }
  table_ = std::move(table);
  // Until a cell opens, text is not directed to the table.
  table_cell_.reset();
  span_ = SpanStyle{};
}

void LibmspubTranslator::openTableRow(const librevenge::RVNGPropertyList& list) {
  if (!table_ || static_cast<int>(table_->row_heights.size()) >= max_table_extent) return;
  // The first height present wins, in the order librevenge:row-height, style:row-height,
  // style:min-row-height, then 0.
  double height =
      length_points(list, "librevenge:row-height")
          .value_or(
              length_points(list, "style:row-height").value_or(length_points_or(list, "style:min-row-height", 0)));
  table_->row_heights.push_back(std::clamp(height, 0.0, max_page_points));
}

void LibmspubTranslator::openTableCell(const librevenge::RVNGPropertyList& list) {
  if (!table_) return;
  TableCell cell;
  // The current row is the last one opened; a cell that comes before any row goes to row 0.
  const int current_row = std::max(0, static_cast<int>(table_->row_heights.size()) - 1);
  // Used when the cell names no column. After a cell at column 1 spanning 3 in the same row, the
  // next is column 4; the first cell of a new row is column 0.
  const int next_column = table_->cells.empty() || table_->cells.back().row != current_row
                              ? 0
                              : table_->cells.back().column + table_->cells.back().column_span;
  auto index = [&](const char* name, int fallback) {
    return std::clamp(static_cast<int>(number(list, name).value_or(fallback)), 0, max_table_extent - 1);
  };
  cell.column = index("librevenge:column", next_column);
  cell.row = index("librevenge:row", current_row);
  cell.column_span =
      std::clamp(static_cast<int>(number(list, "table:number-columns-spanned").value_or(1)), 1, max_table_extent);
  cell.row_span =
      std::clamp(static_cast<int>(number(list, "table:number-rows-spanned").value_or(1)), 1, max_table_extent);
  const std::string background = text(list, "fo:background-color");
  cell.background = parse_colour(background);
  const char* const sides[] = {"fo:border-left", "fo:border-right", "fo:border-top", "fo:border-bottom"};
  const std::string all = text(list, "fo:border");
  for (size_t i = 0; i < 4; ++i) {
    // A side's own border overrides the common one; a side without one falls back to fo:border.
    // The order in the array is left, right, top, bottom.
    const std::string side = text(list, sides[i]);
    cell.borders[i] = parse_border(side.empty() ? all : side);
  }
  const std::string align = text(list, "style:vertical-align");
  if (align == "middle") cell.vertical_align = TableCell::VerticalAlign::middle;
  if (align == "bottom") cell.vertical_align = TableCell::VerticalAlign::bottom;
  table_->cells.push_back(std::move(cell));
  // Kept as an index because adding cells may move the vector's contents, which would leave a
  // pointer dangling.
  table_cell_ = table_->cells.size() - 1;
  span_ = SpanStyle{};
}

void LibmspubTranslator::closeTableCell() { table_cell_.reset(); }

void LibmspubTranslator::endTableObject() {
  if (!table_) return;
  Table table = std::move(*table_);
  table_.reset();
  table_cell_.reset();
  // Unlike a text box, a table with an empty frame is kept, and no table sets keeps_text_clear.
  if (frame_is_absurd(table.box, page_)) return;
  const Box frame = table.box;
  Item item = libmspub_item(frame);
  item.drawing = std::move(table);
  collect(std::move(item));
}

TextFlow* LibmspubTranslator::text_target() {
  // An open cell comes before an open text box. The pointer returned is good only until another
  // cell is added.
  if (table_ && table_cell_ && *table_cell_ < table_->cells.size()) return &table_->cells[*table_cell_].text;
  if (text_object_) return &text_object_->flow;
  return nullptr;
}

void LibmspubTranslator::append_text(std::string_view clean) {
  TextFlow* flow = text_target();
  // Text outside a cell or text box is dropped.
  if (!flow) return;
  const auto has = [this](char32_t character) { return glyph_covered(character, span_, embedded_fonts_); };
  // Where an object stands in a text box's story is kept: the object's text may be read.
  constexpr std::string_view object_mark = "\ufffc";
  const bool box_text = text_object_ && flow == &text_object_->flow;
  // For "ab", a mark, then "cd" in an empty first paragraph, with every letter drawable: "ab" is
  // appended, the place is recorded as paragraph 0, byte 2, and 5 bytes are removed (2 of text, 3
  // for the mark in UTF-8), leaving "cd". In table cells the marks stay in the text.
  for (std::size_t mark = clean.find(object_mark); box_text && mark != std::string_view::npos;
       mark = clean.find(object_mark)) {
    flow->append(span_, drawable_text(span_.font_name, clean.substr(0, mark), has, font_use_.characters_left_out));
    // A mark may come before any paragraph exists, and its place needs one to refer to.
    if (flow->paragraphs.empty()) flow->paragraphs.emplace_back();
    std::size_t bytes = 0;
    // Counts what was stored, not what came in, because characters may have been left out on the
    // way.
    for (const TextRun& run : flow->paragraphs.back().runs) bytes += run.text.size();
    text_object_->object_places.push_back({flow->paragraphs.size() - 1, bytes});
    clean.remove_prefix(mark + object_mark.size());
  }
  flow->append(span_, drawable_text(span_.font_name, clean, has, font_use_.characters_left_out));
}

void LibmspubTranslator::start_paragraph(const librevenge::RVNGPropertyList& list) {
  TextFlow* flow = text_target();
  if (!flow) return;
  flow->paragraphs.push_back({read_paragraph_style(list), {}, std::nullopt});
}

void LibmspubTranslator::openParagraph(const librevenge::RVNGPropertyList& list) { start_paragraph(list); }

void LibmspubTranslator::openSpan(const librevenge::RVNGPropertyList& list) {
  span_ = read_span_style(list);
  // Looked up here because append_text() and the paragraph's first_span both use the finished
  // style.
  span_.font_embedded = embedded_fonts_.has(span_.font_name);
  if (!span_.font_name.empty()) font_use_.families.emplace(span_.font_name, span_.font_embedded);
  TextFlow* flow = text_target();
  // Only the first span opened in a paragraph is remembered, whether or not text follows it.
  if (flow && !flow->paragraphs.empty() && !flow->paragraphs.back().first_span) {
    flow->paragraphs.back().first_span = span_;
  }
}

// Text between spans gets the default style, not that of the last span.
void LibmspubTranslator::closeSpan() { span_ = SpanStyle{}; }

void LibmspubTranslator::insertTab() { append_text("\t"); }
void LibmspubTranslator::insertSpace() { append_text(" "); }
// U+2028 breaks the line but stays within the paragraph.
void LibmspubTranslator::insertLineBreak() { append_text("\u2028"); }
// The cleaned string lives until the call returns, which covers the view append_text() takes of
// it.
void LibmspubTranslator::insertText(const librevenge::RVNGString& text) { append_text(clean_text(text.cstr())); }

void LibmspubTranslator::openOrderedListLevel(const librevenge::RVNGPropertyList& list) {
  if (lists_.size() < 32) lists_.push_back(ordered_list_level(list));
}

void LibmspubTranslator::openUnorderedListLevel(const librevenge::RVNGPropertyList& list) {
  if (lists_.size() < 32) lists_.push_back(unordered_list_level(list));
}

void LibmspubTranslator::closeOrderedListLevel() {
  if (!lists_.empty()) lists_.pop_back();
}

// Both kinds of list share one stack, so either close call removes the innermost level.
void LibmspubTranslator::closeUnorderedListLevel() { closeOrderedListLevel(); }

void LibmspubTranslator::openListElement(const librevenge::RVNGPropertyList& list) {
  start_paragraph(list);
  // The label is ordinary text and needs the new paragraph to land in. It is written before the
  // item's own span opens, so it takes the style current now and does not set first_span.
  if (!lists_.empty()) append_text(next_list_label(lists_.back()));
}

}  // namespace pubserver
