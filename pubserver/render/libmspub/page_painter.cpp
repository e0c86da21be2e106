/*
 * Builds the document model from the drawing calls libmspub makes, page by page, and paints it
 * when a canvas was given. A drawing call becomes an item of the open page; text boxes and tables
 * are gathered between their start and end calls and become items when they end. As an object is
 * collected it is matched by its frame to the next shape of the file's order, named after it and
 * mended where libmspub draws it otherwise than the file says. Ending a page adds what was read
 * beside libmspub and hands the items to the recorder. What is looked up by page or shape has to
 * be set before the pages come, because naming happens as the objects arrive.
 */
#include "page_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/paint/picture.h"
#include "render/fonts/font_config.h"
#include "render/layout/font_substitution.h"
#include "render/document/frame_rules.h"
#include "render/read/libmspub/graphic_style_properties.h"
#include "render/read/libmspub/properties.h"
#include "render/read/libmspub/table_properties.h"
#include "render/read/libmspub/text_cleanup.h"
#include "render/read/libmspub/text_properties.h"

namespace pubserver {

namespace {

// A size that is missing, zero, negative or not a number gives the fallback: the test is written
// as `!(*value > 0)` so that a NaN fails it too. startPage passes the size of the page before, so
// a page without a size takes over that one.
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

// Prefers the connector's own path; without one it is a straight line, for which all four
// coordinates are needed. False tells measure_path that there is no path.
bool append_connector(cairo_t* cr, const librevenge::RVNGPropertyList& list) {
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

std::string list_label(int number, const std::string& format) {
  if (format == "a" || format == "A") {
    std::string label;
    // Letters count without a zero: 1 is a, 26 is z, 27 is aa. For 28, (28 - 1) % 26 = 1 gives b,
    // then (28 - 1) / 26 = 1 gives a in front: "ab". A number below 1 is labelled as 1, since the
    // loop would otherwise leave the label empty.
    for (int n = std::max(number, 1); n > 0; n = (n - 1) / 26) {
      label.insert(label.begin(), static_cast<char>((format == "a" ? 'a' : 'A') + (n - 1) % 26));
    }
    return label;
  }
  // Roman numerals cover 1 to 3999; a number outside that range falls through to plain digits.
  if ((format == "i" || format == "I") && number > 0 && number < 4000) {
    static const char* const numerals[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    std::string label;
    // Takes the largest value that still fits, again and again, which works because the table
    // falls and holds the subtractive pairs. 1994 gives m (994 left), cm (94), xc (4), iv:
    // "mcmxciv".
    for (int i = 0; i < 13; ++i) {
      for (; number >= values[i]; number -= values[i]) label += numerals[i];
    }
    if (format == "I") std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
    return label;
  }
  return std::to_string(number);
}

// libmspub's calls carry no id: its objects are unnamed until the file's order names them.
Item libmspub_item(std::optional<Box> frame) {
  Item item;
  item.frame = frame;
  return item;
}

// The widest line a drawing strokes, in points.
double widest_stroke(const Drawing& drawing) {
  // Stays 0 when nothing is stroked, so that is_part_of then allows its bare one point.
  double widest = 0;
  for_each_drawing(drawing, [&](const Drawing& part) {
    if (const auto* path = std::get_if<StyledPath>(&part); path && path->style.stroke) {
      widest = std::max(widest, path->style.stroke_width);
    }
  });
  return widest;
}

}  // namespace

// Without a canvas the model is assembled all the same, and endDocument paints nothing.
PagePainter::PagePainter() : text_context_(make_text_context()) {}

PagePainter::PagePainter(PageCanvas& canvas) : canvas_(std::in_place, canvas), text_context_(make_text_context()) {}

PagePainter::~PagePainter() = default;

void PagePainter::startDocument(const librevenge::RVNGPropertyList&) {}

// Takes embedded OpenType fonts that come with their data. A font has to be defined before the
// text that uses it: openSpan asks by name whether the font is embedded at the moment the span
// opens.
void PagePainter::defineEmbeddedFont(const librevenge::RVNGPropertyList& list) {
  if (text(list, "librevenge:mime-type") != "application/vnd.ms-fontobject" || !list["office:binary-data"]) return;
  const librevenge::RVNGBinaryData data = binary_data(list, "office:binary-data");
  const std::string name = text(list, "librevenge:name");
  // A font that cannot be added is not listed in the document, and the text context stays as it
  // was.
  if (!embedded_fonts_.add(name, data.getDataBuffer(), data.size())) return;
  document_.embedded_fonts.push_back(name);
  // Text is laid out from now on with the document's fonts as well as the system's.
  text_context_ = make_text_context(embedded_fonts_.font_map());
}

// The order matters: the open page is ended first, so that its items reach the recorder before the
// pages of our own, and the recorder is closed before the document is painted.
void PagePainter::endDocument() {
  if (page_open_) endPage();
  write_pages_of_our_own();
  recorder_.end(page_, master_depth_ == 0);
  // `painted_` keeps a second call from painting the document again.
  if (canvas_ && !painted_) {
    painted_ = true;
    paint_document(document_, *canvas_, text_context_.get(), after_painting_);
  }
}

// The property set wins whichever of the two comes first: this overwrites a label already there,
// while setDocumentMetaData leaves a label that has a value. A blank value is passed over, so that
// libmspub's can stand in for it.
void PagePainter::set_document_properties(const SummaryInformation& properties) {
  auto pass = [&](PageCanvas::Metadata, const char* label, const std::string& value) {
    const std::string clean = clean_text(value);
    if (clean.find_first_not_of(' ') == std::string::npos) return;
    document_.metadata[label] = clean;
  };
  pass(PageCanvas::Metadata::title, "title", properties.title);
  pass(PageCanvas::Metadata::author, "author", properties.author);
  pass(PageCanvas::Metadata::subject, "subject", properties.subject);
  pass(PageCanvas::Metadata::keywords, "keywords", properties.keywords);
  pass(PageCanvas::Metadata::created, "created", properties.created);
  pass(PageCanvas::Metadata::modified, "modified", properties.modified);
}

void PagePainter::setDocumentMetaData(const librevenge::RVNGPropertyList& list) {
  auto pass = [&](PageCanvas::Metadata, const char* label, std::initializer_list<const char*> names) {
    // What the document's own property set gave stands: libmspub's copy loses every letter
    // outside ASCII.
    if (document_.metadata.count(label)) return;
    // The first name with a value left after cleaning wins: for the author, dc:creator before
    // meta:initial-creator.
    for (const char* name : names) {
      const std::string value = clean_text(text(list, name));
      if (!value.empty()) {
        document_.metadata[label] = value;
        return;
      }
    }
  };
  pass(PageCanvas::Metadata::title, "title", {"dc:title"});
  pass(PageCanvas::Metadata::author, "author", {"dc:creator", "meta:initial-creator"});
  pass(PageCanvas::Metadata::subject, "subject", {"dc:subject"});
  pass(PageCanvas::Metadata::keywords, "keywords", {"meta:keyword"});
}

// Ends a page left open, then starts the naming afresh. The items need no clearing here:
// finish_page has moved the last page's out, and collect takes none while no page is open.
void PagePainter::startPage(const librevenge::RVNGPropertyList& list) {
  if (page_open_) endPage();
  page_ = {0, 0, page_side(list, "svg:width", page_.width), page_side(list, "svg:height", page_.height)};
  page_open_ = true;
  next_shape_ = 0;
  next_background_ = 0;
  shapes_read_drawn_.clear();
  lines_drawn_on_fill_.clear();
  // A layer left open on the page before would otherwise keep this page's objects from being
  // named, as collect names an object at depth 0.
  layer_depth_ = 0;
  // libmspub's page carries no id: it is the next of those it was foreseen to hand over.
  open_page_ = {};
  // A chunk names one page. With 5, 7, 5 foreseen, the third page finds 5 taken and stays unnamed,
  // so nothing read by page is given to it.
  if (pages_handed_over_ < page_names_.size() && pages_named_.insert(page_names_[pages_handed_over_]).second) {
    open_page_ = Identity::chunk(page_names_[pages_handed_over_]);
  }
  // Counts unnamed pages too: write_pages_of_our_own compares this count with the number of pages
  // foreseen.
  ++pages_handed_over_;
  open_page_may_be_left_out_ = open_page_.kind != Identity::Kind::unnamed && leave_out_when_blank_ == open_page_.id;
}

void PagePainter::endPage() {
  // startPage and endDocument end a page as well, so a call with no page open does nothing.
  if (!page_open_) return;
  // Objects left open by a damaged document are drawn with what they have.
  if (text_object_) endTextObject();
  if (table_) endTableObject();
  place_objects_read_from_document();
  // Closed only now: a text box or table ended above goes through collect, which refuses items
  // when no page is open.
  page_open_ = false;
  place_wordart();
  finish_page(open_page_may_be_left_out_ ? Page::Role::background : Page::Role::page);
}

// Looks up what was read for the open page by its chunk. Null means that the page is unnamed or
// that nothing was read for it, and callers treat both alike. The pointer leads into the map
// itself, so it holds only as long as the entry does.
template <typename Value>
const Value* PagePainter::read_for_open_page(const std::map<uint32_t, Value>& by_page) const {
  if (open_page_.kind == Identity::Kind::unnamed) return nullptr;
  const auto found = by_page.find(open_page_.id);
  return found == by_page.end() ? nullptr : &found->second;
}

// Puts the page's WordArt among its items, where correct_object has removed libmspub's own drawing
// of it. Runs when the page ends, since a slot can be found only once the items around it are
// named.
void PagePainter::place_wordart() {
  const std::vector<WordArt>* wordart = read_for_open_page(wordart_);
  if (!wordart) return;
  // Each shape's place in the page's order.
  std::map<uint32_t, std::size_t> place;
  if (const std::vector<TopLevelShape>* order = read_for_open_page(shape_order_)) {
    // The place is the index in the page's list; emplace keeps the first when a shape is listed
    // twice.
    for (std::size_t k = 0; k < order->size(); ++k) place.emplace((*order)[k].shape, k);
  }
  for (const WordArt& art : *wordart) {
    auto slot = items_.end();
    if (const auto self = place.find(art.shape); self != place.end()) {
      // With shapes 10, 20, 30 in the file's order and items named 10 and 30, the WordArt of 20
      // goes before 30. Items that are unnamed, or named by a chunk, are passed over. WordArt
      // whose shape is not in the order, or which nothing follows, goes to the end, in front of
      // everything. The slot is searched anew for each WordArt because the insertion below
      // invalidates iterators.
      slot = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
        if (item.identity.kind != Identity::Kind::shape) return false;
        const auto other = place.find(item.identity.id);
        return other != place.end() && other->second > self->second;
      });
    }
    Item item;
    item.identity = Identity::shape(art.shape);
    item.read_by = ReadBy::escher;
    WordArt placed = art;
    placed.frame = wordart_frame(art, page_);
    item.frame = placed.frame;
    item.drawing = std::move(placed);
    items_.insert(slot, std::move(item));
  }
}

// Hands the page to the recorder and leaves `items_` empty for the next one; the explicit clear is
// there because a moved-from vector promises no particular content.
void PagePainter::finish_page(Page::Role role) {
  std::vector<Item> items = std::move(items_);
  items_.clear();
  std::vector<Link> links;
  if (const std::vector<ShapeLink>* read = read_for_open_page(links_)) {
    // Read from the page's centre, as the shapes' frames are.
    for (const ShapeLink& link : *read) {
      // On a page of 612 by 792 points, a link read at x -100, y -50 lies at 306 - 100 = 206 and
      // 396 - 50 = 346 from the corner.
      const Box area{link.frame.x + page_.width / 2, link.frame.y + page_.height / 2, link.frame.width,
                     link.frame.height};
      links.push_back({Identity::shape(link.shape), area, link.uri});
    }
  }
  // The last argument is false inside a master page, where collect and
  // place_objects_read_from_document take no items.
  recorder_.finish(page_, role, open_page_, std::move(items), std::move(links), master_depth_ == 0);
}

void PagePainter::startMasterPage(const librevenge::RVNGPropertyList&) { ++master_depth_; }

// Held at 0 for an end without a start: a negative depth would fail the `master_depth_ == 0` tests
// when pages are recorded.
void PagePainter::endMasterPage() { master_depth_ = std::max(0, master_depth_ - 1); }

// Holds for the shapes that follow, until the next call; draw_shape passes over it for a shape
// that brings a style of its own.
void PagePainter::setStyle(const librevenge::RVNGPropertyList& list) { style_ = read_graphic_style(list); }

namespace {

// The picture an item draws, itself or as its shape's fill.
const Picture* picture_drawn(const Item& item) {
  if (const auto* image = std::get_if<FramedImage>(&item.drawing)) return &image->picture;
  if (const StyledPath* shape = first_path(item.drawing)) {
    if (shape->style.fill == GraphicStyle::Fill::bitmap) return &shape->style.picture;
  }
  return nullptr;
}

}  // namespace

// The gate through which the items made from libmspub's calls reach the page. An item outside a
// page or within a master page is dropped here, before it can use up a name.
void PagePainter::collect(Item item) {
  if (!page_open_ || master_depth_ > 0) return;
  // A picture no decoder here reads is left out, and said.
  if (const Picture* picture = picture_drawn(item);
      picture && sniff_picture_format(picture->data.getDataBuffer(), picture->data.size()) == PictureFormat::unknown) {
    ++document_.pictures_not_drawn;
  }
  // Kept even when its picture cannot be decoded: it still has a frame to be named by.
  items_.push_back(std::move(item));
  // Inside a layer the naming waits for endLayer, which names all the layer's items as one object.
  if (layer_depth_ == 0) name_object(items_.size() - 1);
}

void PagePainter::startLayer(const librevenge::RVNGPropertyList&) {
  // Only the outermost layer notes where it starts; layers within it belong to the same object.
  if (layer_depth_++ == 0) layer_first_item_ = items_.size();
}

void PagePainter::endLayer() {
  // An end without a start is ignored. An empty layer needs no test of its own, as name_object
  // returns when no item follows the index it is given.
  if (layer_depth_ == 0) return;
  if (--layer_depth_ == 0) name_object(layer_first_item_);
}

namespace {

// Lines wider than this are not told from a neighbour's frame by their width.
constexpr double max_line_allowance = 20;

// Where libmspub draws a shape read from the Escher stream: around its frame (measured from
// the page's centre) turned about the frame's centre.
Box drawn_frame(const TopLevelShape& shape, const Box& page) {
  const Box& frame = shape.frame;
  const double centre_x = frame.x + frame.width / 2 + page.width / 2;
  const double centre_y = frame.y + frame.height / 2 + page.height / 2;
  const double turn = shape.rotation_degrees * std::numbers::pi / 180;
  // The upright box around the turned frame. A frame of 100 by 40 turned by 90 degrees gives 40 by
  // 100 about the same centre; turned by 45 degrees it gives about 99 by 99.
  const double width = std::abs(frame.width * std::cos(turn)) + std::abs(frame.height * std::sin(turn));
  const double height = std::abs(frame.width * std::sin(turn)) + std::abs(frame.height * std::cos(turn));
  return Box{centre_x - width / 2, centre_y - height / 2, width, height};
}

// libmspub strokes a rectangle whose sides differ one side at a time, each from one corner
// to the next, moved inside by half its width: never outside, so that the side shared by two
// frames side by side belongs to one of them.
bool runs_along_a_side(const Box& drawn, const Box& frame) {
  constexpr double rounding = 0.01;
  constexpr double tolerance = 1;
  const auto near = [](double a, double b) { return std::abs(a - b) <= tolerance; };
  const bool inside = drawn.x >= frame.x - rounding && drawn.right() <= frame.right() + rounding &&
                      drawn.y >= frame.y - rounding && drawn.bottom() <= frame.bottom() + rounding;
  const bool across = drawn.height <= tolerance && near(drawn.x, frame.x) && near(drawn.right(), frame.right());
  const bool down = drawn.width <= tolerance && near(drawn.y, frame.y) && near(drawn.bottom(), frame.bottom());
  return inside && (across || down);
}

// Where an object of libmspub's draws: around all of its parts (a shape's fill and its text,
// a group's members), with the widest of their lines.
struct DrawnExtent {
  Box box;
  double widest_line = 0;
  bool one_line = false;  // a single open line
};

// Measures the items from `first` up to but not including `last`. Items without a frame do not
// widen the box, and when none has one there is no extent, which leaves the object unnamed.
std::optional<DrawnExtent> drawn_extent(const std::vector<Item>& items, std::size_t first, std::size_t last) {
  std::optional<DrawnExtent> drawn;
  for (std::size_t i = first; i < last; ++i) {
    const std::optional<Box>& frame = items[i].frame;
    if (!frame) continue;
    if (!drawn) {
      drawn = DrawnExtent{*frame};
      continue;
    }
    const double left = std::min(drawn->box.x, frame->x), top = std::min(drawn->box.y, frame->y);
    const double right = std::max(drawn->box.right(), frame->right());
    const double bottom = std::max(drawn->box.bottom(), frame->bottom());
    drawn->box = Box{left, top, right - left, bottom - top};
  }
  if (!drawn) return drawn;
  for (std::size_t i = first; i < last; ++i) drawn->widest_line = std::max(drawn->widest_line, widest_stroke(items[i].drawing));
  // An extent was found, so the range holds at least one item and `items[first]` exists. Two
  // items, a closed path or a group do not count as one line.
  const auto* path = std::get_if<StyledPath>(&items[first].drawing);
  drawn->one_line = first + 1 == last && path && !path->closed;
  return drawn;
}

// Whether what an object draws is the shape on `frame`: it fills the frame, its line lying up
// to half its width off it, or it is one line along a side of it.
bool is_part_of(const DrawnExtent& drawn, const Box& frame) {
  // The frames of libmspub's paths leave out the line's thickness, so half of it is allowed on top
  // of one point. A line of 6 points gives 1 + 3 = 4; from 20 points on the allowance stays at 11.
  // Each edge is held to it separately.
  const double tolerance = 1 + std::min(drawn.widest_line, max_line_allowance) / 2;
  const auto near = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
  if (near(frame.x, drawn.box.x) && near(frame.y, drawn.box.y) && near(frame.right(), drawn.box.right()) &&
      near(frame.bottom(), drawn.box.bottom())) {
    return true;
  }
  return drawn.one_line && runs_along_a_side(drawn.box, frame);
}

}  // namespace

// Names the items from `first` to the end as one object. The search runs forward only through the
// file's order, so shapes that libmspub skips are passed over and do not come up again. Has to be
// called while the object's items are the last on the page.
void PagePainter::name_object(std::size_t first) {
  if (!page_open_ || first >= items_.size()) return;
  const std::optional<DrawnExtent> drawn = drawn_extent(items_, first, items_.size());
  if (!drawn) return;
  // Backgrounds are tried only until the first shape is named; after that an object filling the
  // page is matched against the shapes alone.
  if (const std::vector<TopLevelShape>* backgrounds = read_for_open_page(backgrounds_);
      backgrounds && next_shape_ == 0 && next_background_ < backgrounds->size() && is_part_of(*drawn, page_)) {
    const TopLevelShape& background = (*backgrounds)[next_background_++];
    for (std::size_t i = first; i < items_.size(); ++i) {
      items_[i].identity = Identity{name_kind_, background.shape};
      items_[i].shape_type = background.shape_type;
    }
    correct_object(first, background);
    return;
  }
  const std::vector<TopLevelShape>* order = read_for_open_page(shape_order_);
  if (!order) return;
  const auto fits = [&](const TopLevelShape& shape) { return is_part_of(*drawn, drawn_frame(shape, page_)); };
  const auto name = [&](const TopLevelShape& shape) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      items_[i].identity = Identity{name_kind_, shape.shape};
      items_[i].shape_type = shape.shape_type;
    }
    // Given to the first item alone, so that an object of several items carries its description
    // once.
    if (!shape.description.empty()) items_[first].alternative_text = shape.description;
    // Members take their own names over the group's. This comes before correct_object, which may
    // remove items and picks those to mend by the name they bear.
    if (!shape.members.empty()) name_members(first, shape);
    correct_object(first, shape);
  };
  const std::vector<TopLevelShape>& shapes = *order;
  // With shapes A, B, C and an object that fits only C, A and B are left behind and `next_shape_`
  // becomes 3. Of two shapes on the same frame, the first object takes the first and the next
  // object the second, because the forward search comes before the second try of the last shape
  // below.
  for (std::size_t k = next_shape_; k < shapes.size(); ++k) {
    if (!fits(shapes[k])) continue;
    next_shape_ = k + 1;
    name(shapes[k]);
    return;
  }
  // libmspub draws some shapes in parts of their own: a fill, then its strokes, or one line a
  // side.
  if (next_shape_ > 0 && fits(shapes[next_shape_ - 1])) name(shapes[next_shape_ - 1]);
}

namespace {

// A group's members as libmspub draws them, one after another: a group among them in its
// members' place.
void leaf_members(const TopLevelShape& group, std::vector<const TopLevelShape*>& out) {
  // Goes depth first: a group of 1, a group of 2 and 3, and 4 gives 1, 2, 3, 4. The pointers lead
  // into the group's own list and must not outlive it.
  for (const TopLevelShape& member : group.members) {
    if (member.members.empty()) {
      out.push_back(&member);
    } else {
      leaf_members(member, out);
    }
  }
}

}  // namespace

// Matches a group's items to its members as name_object matches objects to shapes: forward from
// the last one found, then that one again for a further part. Here each item is measured alone,
// and one that fits no member keeps the group's name.
void PagePainter::name_members(std::size_t first, const TopLevelShape& group) {
  std::vector<const TopLevelShape*> members;
  leaf_members(group, members);
  std::set<uint32_t> named;
  std::size_t next = 0;
  for (std::size_t i = first; i < items_.size(); ++i) {
    const std::optional<DrawnExtent> part = drawn_extent(items_, i, i + 1);
    if (!part) continue;
    const auto fits = [&](const TopLevelShape* member) { return is_part_of(*part, drawn_frame(*member, page_)); };
    std::optional<std::size_t> found;
    for (std::size_t m = next; m < members.size() && !found; ++m) {
      if (fits(members[m])) found = m;
    }
    if (!found && next > 0 && fits(members[next - 1])) found = next - 1;
    if (!found) continue;
    items_[i].identity = Identity{name_kind_, members[*found]->shape};
    items_[i].shape_type = members[*found]->shape_type;
    named.insert(members[*found]->shape);
    next = *found + 1;
  }
  if (name_kind_ != Identity::Kind::chunk) return;
  // Done after the loop, since mending may erase items and shift the indexes the loop runs on. The
  // set sees to it that a member drawn in several parts is mended in one pass.
  for (const uint32_t member : named) correct_shape_read(first, static_cast<uint16_t>(member));
}

// Mends the items from `first` on with what was read for their shape; a step whose value was not
// read is passed over. For a shape that libmspub draws in parts this runs once for each part
// named, and sees that part without the earlier ones.
void PagePainter::correct_object(std::size_t first, const TopLevelShape& shape) {
  if (name_kind_ == Identity::Kind::chunk) correct_shape_read(first, static_cast<uint16_t>(shape.shape));
  if (shape.wordart) {
    // libmspub draws a WordArt shape as an empty frame in its outline colour; the WordArt
    // read for it draws the shape.
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end());
    // Nothing is left from `first` on for the steps below. The shape still counts as named, and
    // place_wordart adds its item when the page ends.
    return;
  }
  if (const auto letters = letter_outlines_.find(shape.shape); letters != letter_outlines_.end()) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items_[i].drawing);
      if (box) apply_letter_outlines(box->flow, letters->second);
    }
  }
  if (shape.wrap_distances) {
    for (std::size_t i = first; i < items_.size(); ++i) items_[i].wrap_distances = *shape.wrap_distances;
  }
  // After the outlines, which are given by the story's own letters.
  const auto fields = page_number_fields_.find(shape.shape);
  // An unnamed page and a page without a number both give the end iterator, and the fields then
  // keep the text libmspub gave them.
  const std::map<uint32_t, int>::const_iterator number =
      open_page_.kind == Identity::Kind::unnamed ? page_numbers_.end() : page_numbers_.find(open_page_.id);
  if (fields != page_number_fields_.end() && number != page_numbers_.end()) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items_[i].drawing);
      if (box) fill_page_number_fields(box->flow, fields->second, number->second);
    }
  }
  // `object_places` holds the paragraph and byte positions that append_text noted where an object
  // stood in the story.
  if (const auto objects = inline_objects_.find(shape.shape); objects != inline_objects_.end()) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items_[i].drawing);
      if (box && put_inline_objects(box->flow, box->object_places, objects->second) > 0) box->object_places.clear();
    }
  }
  if (shape.crop) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      Picture* picture = nullptr;
      if (auto* image = std::get_if<FramedImage>(&items_[i].drawing)) picture = &image->picture;
      auto* drawing = first_path(items_[i].drawing);
      if (drawing && drawing->style.fill == GraphicStyle::Fill::bitmap) picture = &drawing->style.picture;
      // A tiled picture is a texture, scaled further down, and takes no crop.
      if (!picture || picture->tiled) continue;
      picture->crop = *shape.crop;
    }
  }
  if (shape.picture_opacity) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      auto* drawing = first_path(items_[i].drawing);
      if (!drawing || drawing->style.fill != GraphicStyle::Fill::bitmap) continue;
      drawing->style.picture.opacity = *shape.picture_opacity;
    }
  }
  if (shape.transparent_colour) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      auto* drawing = first_path(items_[i].drawing);
      if (!drawing || drawing->style.fill != GraphicStyle::Fill::bitmap) continue;
      drawing->style.picture.transparent_colour = *shape.transparent_colour;
    }
  }
  if (shape.arrowheads) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      auto* drawing = first_path(items_[i].drawing);
      // libmspub draws a line as a closed path there and back, which only its stroke shows.
      if (!drawing || !drawing->style.stroke) continue;
      // A closed path with a fill is an area and has no ends for arrowheads.
      if (drawing->closed && drawing->style.fill != GraphicStyle::Fill::none) continue;
      drawing->style.start_arrow = shape.arrowheads->first;
      drawing->style.end_arrow = shape.arrowheads->second;
    }
  }
  if (shape.texture_scale) {
    for (std::size_t i = first; i < items_.size(); ++i) {
      auto* drawing = first_path(items_[i].drawing);
      if (!drawing || drawing->style.fill != GraphicStyle::Fill::bitmap || !drawing->style.picture.tiled) continue;
      drawing->style.picture.tile_scale = *shape.texture_scale;
    }
  }
  // Comes before the white fill: draw_black_line tells a shape's fill from its strokes by whether
  // the part has a fill, and an outline given white first would pass for a filled part.
  if (shape.black_line_by_default) draw_black_line(first, shape, *shape.black_line_by_default);
  if (!shape.filled_white_by_default) return;
  constexpr Rgb white{1, 1, 1};
  // Only closed paths without a fill turn white: open lines have no inside, and a fill libmspub
  // did give stands.
  for (std::size_t i = first; i < items_.size(); ++i) {
    auto* drawing = first_path(items_[i].drawing);
    if (!drawing || !drawing->closed || drawing->style.fill != GraphicStyle::Fill::none) continue;
    drawing->style.fill = GraphicStyle::Fill::solid;
    drawing->style.fill_colour = white;
    drawing->style.fill_opacity = 1;
  }
}

namespace {

bool strokes_only(const Item& item) {
  const auto* drawing = first_path(item.drawing);
  return drawing && drawing->style.stroke && drawing->style.fill == GraphicStyle::Fill::none;
}

}  // namespace

// Gives the shape one black line of `width` points. For a filled rectangle with four strokes, the
// fill comes first, gets the line and is remembered in `lines_drawn_on_fill_`; each stroke then
// arrives as a part of its own and is removed. Where no part has a fill, the strokes themselves
// turn black and none is removed.
void PagePainter::draw_black_line(std::size_t first, const TopLevelShape& shape, double width) {
  const auto begin = items_.begin() + static_cast<std::ptrdiff_t>(first);
  // libmspub strokes the sides of a filled shape (a picture is one, filled with it) apart from
  // its fill, in the sides' own defaults: the line drawn on the fill takes their place, and
  // a part drawn after it is one of them.
  if (lines_drawn_on_fill_.count(shape.shape)) {
    items_.erase(std::remove_if(begin, items_.end(), strokes_only), items_.end());
    return;
  }
  const auto filled = [](const Item& item) {
    const auto* drawing = first_path(item.drawing);
    return drawing && !drawing->path.empty() && drawing->closed &&
           drawing->style.fill != GraphicStyle::Fill::none;
  };
  const bool has_fill = std::any_of(begin, items_.end(), filled);
  if (has_fill) {
    items_.erase(std::remove_if(begin, items_.end(), strokes_only), items_.end());
    lines_drawn_on_fill_.insert(shape.shape);
  }
  // Goes by index, as the removal above may have invalidated `begin`.
  for (std::size_t i = first; i < items_.size(); ++i) {
    auto* drawing = first_path(items_[i].drawing);
    if (!drawing || drawing->path.empty() || (has_fill && !filled(items_[i]))) continue;
    drawing->style.stroke = true;
    drawing->style.stroke_colour = Rgb{0, 0, 0};
    drawing->style.stroke_opacity = 1;
    drawing->style.stroke_width = width;
  }
}

// Gives the items that bear this chunk the fill and outline read for it. Items of other names from
// `first` on are left alone, so it can run over a whole group for one of its members.
void PagePainter::correct_shape_read(std::size_t first, uint16_t chunk) {
  const ShapeFillOnPage* read = read_.shape_read(chunk);
  if (!read || master_depth_ > 0) return;
  for (std::size_t i = first; i < items_.size();) {
    auto* drawing = first_path(items_[i].drawing);
    if (!drawing || items_[i].identity != Identity::chunk(chunk)) {
      ++i;
      continue;
    }
    // The set outlives this call because the parts of a shape can come as separate objects. It
    // also tells items_for_page which shapes libmspub drew, so that those are not added a second
    // time when the page ends.
    const bool first_part = shapes_read_drawn_.insert(chunk).second;
    std::vector<StyledPath> drawn_after;
    if (!ObjectsReadFromDocument::correct_part(*read, first_part, page_, *drawing, drawn_after)) {
      // The next item moves into this place, so `i` stays where it is.
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!drawn_after.empty()) {
      // The shape and its outline as read, one object: libmspub's path first.
      if (!std::holds_alternative<Group>(items_[i].drawing)) {
        Group group;
        // Moved out first: the assignment below replaces the very drawing that `drawing` points
        // into. A rectangle with a fill and four sides read ends as a group of five paths, the
        // fill at the bottom.
        group.members.emplace_back(std::move(*drawing));
        items_[i].drawing = std::move(group);
      }
      std::vector<Drawing>& members = std::get<Group>(items_[i].drawing).members;
      for (StyledPath& path : drawn_after) members.emplace_back(std::move(path));
    }
    ++i;
  }
}

// Builds a path with `append` and measures it without drawing. No path is reported when `append`
// fails or cairo is in error; a path of absurd size is kept, but without frame or extent.
PagePainter::MeasuredPath PagePainter::measure_path(const librevenge::RVNGPropertyList& list,
                                                    bool (*append)(cairo_t*, const librevenge::RVNGPropertyList&)) {
  // A context for measuring paths, never for drawing; one a cairo error has spoilt is made
  // anew, so that the next shape is measured as if it came first.
  if (!measure_ || cairo_status(measure_.get()) != CAIRO_STATUS_SUCCESS) {
    // One pixel is enough, since the extents of a path do not depend on the surface's size. The
    // context holds its own reference to the surface, so ours is released at once.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    measure_.reset(cairo_create(surface));
    cairo_surface_destroy(surface);
  }
  cairo_t* cr = measure_.get();
  cairo_new_path(cr);
  MeasuredPath measured;
  if (!append(cr, list) || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return measured;
  measured.has_path = true;
  measured.path = copy_current_path(cr);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_new_path(cr);
  const Box frame{x1, y1, x2 - x1, y2 - y1};
  if (frame_is_absurd(frame, page_)) return measured;
  if (!frame.empty()) measured.frame = frame;
  if (frame.width > 0 || frame.height > 0) measured.extent = frame;
  return measured;
}

void PagePainter::write_pages_of_our_own() {
  // When libmspub handed over other pages than were named, the pages of our own may be among
  // them, so none is written.
  if (pages_of_our_own_.empty() || pages_handed_over_ != page_names_.size()) return;
  // A chunk that has already named a page is not used again: the page is then written unnamed, and
  // so without the objects and links read for that chunk.
  for (const uint32_t page : pages_of_our_own_) {
    // Sized as the document's last page: a document's pages share one size.
    open_page_ = pages_named_.insert(page).second ? Identity::chunk(page) : Identity{};
    place_objects_read_from_document();
    finish_page(Page::Role::read_here);
  }
}

namespace {

// Each object's place in the file's drawing order, a group's members at their own.
void collect_orders(const std::vector<TopLevelShape>& shapes, std::map<uint32_t, std::size_t>& order) {
  for (const TopLevelShape& shape : shapes) {
    // Keeps the first order when an object is listed twice.
    order.emplace(shape.shape, shape.order);
    collect_orders(shape.members, order);
  }
}

}  // namespace

// Adds what the readers found on the page and libmspub does not draw. Has to run after the page's
// objects are named: both the search for a slot and the list of shapes already drawn depend on it.
void PagePainter::place_objects_read_from_document() {
  if (master_depth_ > 0 || open_page_.kind == Identity::Kind::unnamed) return;
  std::map<uint32_t, std::size_t> order;
  // When the names are not chunks the order stays empty, and what does not lie behind goes in
  // front of everything.
  if (const std::vector<TopLevelShape>* shapes = read_for_open_page(shape_order_); shapes && name_kind_ == Identity::Kind::chunk) {
    collect_orders(*shapes, order);
  }
  // Whether an item is libmspub's, named by an object that comes after `place` in the file.
  const auto comes_after = [&](const Item& item, std::size_t place) {
    if (item.read_by != ReadBy::libmspub || item.identity.kind != Identity::Kind::chunk) return false;
    const auto found = order.find(item.identity.id);
    return found != order.end() && found->second > place;
  };
  // Counts the items put at the bottom, so that they keep their own order and the search for the
  // others starts above them. With libmspub's objects at orders 2 and 6, items read at 4 and 5
  // both go before 6, the one at 4 below the one at 5, since they come sorted and are not
  // themselves compared.
  std::size_t behind = 0;
  for (ObjectsReadFromDocument::Placed& item : read_.items_for_page(open_page_.id, page_, shapes_read_drawn_)) {
    // Before everything libmspub draws, by the file's order; else before the first object
    // named that comes after it there, or in front of everything when none is.
    auto slot = items_.begin() + static_cast<std::ptrdiff_t>(behind);
    if (item.behind) {
      ++behind;
    } else {
      slot = std::find_if(slot, items_.end(), [&](const Item& drawn) { return comes_after(drawn, item.order); });
    }
    items_.insert(slot, std::move(item.item));
  }
}

// The common way of the shapes: `append` builds the path from the call's properties, and `fill`
// says whether the path is closed and can hold a fill. The shape is collected even when no path
// came of it.
void PagePainter::draw_shape(const librevenge::RVNGPropertyList& list,
                            bool (*append)(cairo_t*, const librevenge::RVNGPropertyList&), bool fill) {
  GraphicStyle style = has_own_style(list) ? read_graphic_style(list) : style_;
  MeasuredPath measured = measure_path(list, append);
  // A shape filled with a picture is how later Publisher versions place pictures.
  const bool picture = fill && style.fill == GraphicStyle::Fill::bitmap;
  const std::optional<Box> frame = picture ? measured.frame : std::nullopt;
  Item item = libmspub_item(frame ? frame : measured.extent);
  if (picture) item.keeps_text_clear = frame;
  // No outline (libmspub's geometry gave none): an empty path, which draws nothing.
  StyledPath drawing{measured.has_path ? std::move(measured.path) : Path{}, fill, std::move(style)};
  item.drawing = std::move(drawing);
  collect(std::move(item));
}

// The last argument is false for polylines and connectors: they are open paths, which drawn_extent
// can take for a single side of a frame.
void PagePainter::drawRectangle(const librevenge::RVNGPropertyList& list) { draw_shape(list, append_rectangle, true); }
void PagePainter::drawEllipse(const librevenge::RVNGPropertyList& list) { draw_shape(list, append_ellipse, true); }
void PagePainter::drawPolygon(const librevenge::RVNGPropertyList& list) { draw_shape(list, append_polygon, true); }
void PagePainter::drawPolyline(const librevenge::RVNGPropertyList& list) { draw_shape(list, append_polyline, false); }
void PagePainter::drawPath(const librevenge::RVNGPropertyList& list) { draw_shape(list, append_svg_path, true); }
void PagePainter::drawConnector(const librevenge::RVNGPropertyList& list) { draw_shape(list, append_connector, false); }

void PagePainter::drawGraphicObject(const librevenge::RVNGPropertyList& list) {
  if (!list["office:binary-data"]) return;
  Picture picture;
  picture.data = binary_data(list, "office:binary-data");
  picture.mime_type = text(list, "librevenge:mime-type");
  picture.rotation_degrees = number(list, "librevenge:rotate").value_or(0);
  const Box frame = read_box(list);
  // A picture with an empty or absurd frame is still collected, but keeps no text clear of it.
  const bool sound = !frame.empty() && !frame_is_absurd(frame, page_);
  Item item = libmspub_item(frame);
  if (sound) item.keeps_text_clear = frame;
  item.drawing = FramedImage{std::move(picture), frame};
  collect(std::move(item));
}

void PagePainter::startTextObject(const librevenge::RVNGPropertyList& list) {
  // Text boxes do not nest: one left open is ended and collected before the next starts.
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
  // A span left open in an earlier object must not lend its style to this one.
  span_ = SpanStyle{};
}

void PagePainter::endTextObject() {
  if (!text_object_) return;
  TextBox object = std::move(*text_object_);
  text_object_.reset();
  // A box without text is not collected at all, so it takes no name and no place among the items.
  if (object.flow.empty() || object.box.empty() || frame_is_absurd(object.box, page_)) return;
  const Box box = object.box;
  Item item = libmspub_item(box);
  item.keeps_text_clear = box;
  item.drawing = std::move(object);
  collect(std::move(item));
}

void PagePainter::startTableObject(const librevenge::RVNGPropertyList& list) {
  if (table_) endTableObject();
  Table table;
  table.box = read_box(list);
  if (const librevenge::RVNGPropertyListVector* columns = list.child("librevenge:table-columns")) {
    // Columns past the limit are dropped, so that a damaged count cannot make the table grow
    // without end.
    for (unsigned long i = 0; i < columns->count() && i < max_table_extent; ++i) {
      table.column_widths.push_back(std::clamp(length_points_or((*columns)[i], "style:column-width", 0), 0.0, max_page_points));
    }
  }
  table_ = std::move(table);
  table_cell_.reset();
  span_ = SpanStyle{};
}

void PagePainter::openTableRow(const librevenge::RVNGPropertyList& list) {
  if (!table_ || static_cast<int>(table_->row_heights.size()) >= max_table_extent) return;
  // The first height present wins, even a zero: the row's exact height, then the style's, then the
  // least height.
  double height = length_points(list, "librevenge:row-height")
                      .value_or(length_points(list, "style:row-height").value_or(length_points_or(list, "style:min-row-height", 0)));
  table_->row_heights.push_back(std::clamp(height, 0.0, max_page_points));
}

void PagePainter::openTableCell(const librevenge::RVNGPropertyList& list) {
  if (!table_) return;
  TableCell cell;
  const int current_row = std::max(0, static_cast<int>(table_->row_heights.size()) - 1);
  // A cell that names no column follows the last one in its row: after a cell at column 2 spanning
  // 3 comes column 5. In a new row it starts at 0.
  const int next_column = table_->cells.empty() || table_->cells.back().row != current_row
                              ? 0
                              : table_->cells.back().column + table_->cells.back().column_span;
  auto index = [&](const char* name, int fallback) {
    return std::clamp(static_cast<int>(number(list, name).value_or(fallback)), 0, max_table_extent - 1);
  };
  cell.column = index("librevenge:column", next_column);
  cell.row = index("librevenge:row", current_row);
  cell.column_span = std::clamp(static_cast<int>(number(list, "table:number-columns-spanned").value_or(1)), 1, max_table_extent);
  cell.row_span = std::clamp(static_cast<int>(number(list, "table:number-rows-spanned").value_or(1)), 1, max_table_extent);
  const std::string background = text(list, "fo:background-color");
  cell.background = parse_colour(background);
  // The order fixes the places in `borders`: left, right, top, bottom. A side without a border of
  // its own takes the one given for all sides.
  const char* const sides[] = {"fo:border-left", "fo:border-right", "fo:border-top", "fo:border-bottom"};
  const std::string all = text(list, "fo:border");
  for (size_t i = 0; i < 4; ++i) {
    const std::string side = text(list, sides[i]);
    cell.borders[i] = parse_border(side.empty() ? all : side);
  }
  const std::string align = text(list, "style:vertical-align");
  if (align == "middle") cell.vertical_align = TableCell::VerticalAlign::middle;
  if (align == "bottom") cell.vertical_align = TableCell::VerticalAlign::bottom;
  table_->cells.push_back(std::move(cell));
  // An index and not a pointer, since adding the next cell may move the cells in memory.
  table_cell_ = table_->cells.size() - 1;
  span_ = SpanStyle{};
}

void PagePainter::closeTableCell() { table_cell_.reset(); }

void PagePainter::endTableObject() {
  if (!table_) return;
  Table table = std::move(*table_);
  table_.reset();
  table_cell_.reset();
  if (frame_is_absurd(table.box, page_)) return;
  const Box frame = table.box;
  Item item = libmspub_item(frame);
  item.drawing = std::move(table);
  collect(std::move(item));
}

// Text goes to the open cell first, then to the open text box; with neither, null makes the
// callers drop it. The pointer leads into the table or box being built and must not be kept past
// the next cell.
TextFlow* PagePainter::text_target() {
  if (table_ && table_cell_ && *table_cell_ < table_->cells.size()) return &table_->cells[*table_cell_].text;
  if (text_object_) return &text_object_->flow;
  return nullptr;
}

// Adds cleaned text in the current span's style, less the characters no font here can draw, which
// are noted in `font_use_`. In a text box it is cut at each object mark: for "ab", a mark and
// "cd", the mark is dropped, its place noted as 2 bytes into the paragraph, and "cd" follows on.
void PagePainter::append_text(std::string_view clean) {
  TextFlow* flow = text_target();
  if (!flow) return;
  const auto has = [this](char32_t character) { return font_has(character); };
  // Where an object stands in a text box's story is kept: the object's text may be read.
  constexpr std::string_view object_mark = "\ufffc";
  const bool box_text = text_object_ && flow == &text_object_->flow;
  for (std::size_t mark = clean.find(object_mark); box_text && mark != std::string_view::npos; mark = clean.find(object_mark)) {
    flow->append(span_, drawable_text(span_.font_name, clean.substr(0, mark), has, font_use_.characters_left_out));
    // Text that is empty before the mark may leave the flow without a paragraph, and the place
    // below needs one to point to.
    if (flow->paragraphs.empty()) flow->paragraphs.emplace_back();
    // Counted from the text as stored, after characters were left out, so that the place fits what
    // the paragraph really holds.
    std::size_t bytes = 0;
    for (const TextRun& run : flow->paragraphs.back().runs) bytes += run.text.size();
    text_object_->object_places.push_back({flow->paragraphs.size() - 1, bytes});
    clean.remove_prefix(mark + object_mark.size());
  }
  flow->append(span_, drawable_text(span_.font_name, clean, has, font_use_.characters_left_out));
}

bool PagePainter::font_has(char32_t character) const {
  if (span_.font_embedded && embedded_fonts_.covers(character)) return true;
  // A private-use character means something only in the font that defines it (FontAwesome's
  // icons): drawn by any other font that has one, it would be some other picture.
  const bool private_use = (character >= 0xe000 && character <= 0xf8ff) || character >= 0xf0000;
  if (private_use) {
    return chosen_face_has(shared_font_config(), font_family(span_.font_name.empty() ? "Times New Roman" : span_.font_name),
                           character);
  }
  return installed_font_coverage().covers(character);
}

void PagePainter::start_paragraph(const librevenge::RVNGPropertyList& list) {
  TextFlow* flow = text_target();
  if (!flow) return;
  // The empty last field is the paragraph's first span, which openSpan fills in.
  flow->paragraphs.push_back({read_paragraph_style(list), {}, std::nullopt});
}

void PagePainter::openParagraph(const librevenge::RVNGPropertyList& list) { start_paragraph(list); }

void PagePainter::openSpan(const librevenge::RVNGPropertyList& list) {
  span_ = read_span_style(list);
  span_.font_embedded = embedded_fonts_.has(span_.font_name);
  if (!span_.font_name.empty()) font_use_.families.emplace(span_.font_name, span_.font_embedded);
  TextFlow* flow = text_target();
  // Set once for the paragraph and whether or not text follows, so that an empty paragraph knows
  // its style too.
  if (flow && !flow->paragraphs.empty() && !flow->paragraphs.back().first_span) {
    flow->paragraphs.back().first_span = span_;
  }
}

void PagePainter::closeSpan() { span_ = SpanStyle{}; }

void PagePainter::insertTab() { append_text("\t"); }
void PagePainter::insertSpace() { append_text(" "); }
// The line separator breaks the line and stays within the paragraph.
void PagePainter::insertLineBreak() { append_text("\u2028"); }
void PagePainter::insertText(const librevenge::RVNGString& text) { append_text(clean_text(text.cstr())); }

void PagePainter::openOrderedListLevel(const librevenge::RVNGPropertyList& list) {
  if (lists_.size() >= 32) return;
  ListLevel level;
  level.ordered = true;
  // For an ordered list `bullet` holds the number format that list_label reads, not a character to
  // show.
  level.bullet = text(list, "style:num-format");
  level.prefix = clean_text(text(list, "style:num-prefix"));
  level.suffix = clean_text(text(list, "style:num-suffix"));
  level.next_number = std::clamp(static_cast<int>(number(list, "text:start-value").value_or(1)), 0, 100000);
  lists_.push_back(level);
}

void PagePainter::openUnorderedListLevel(const librevenge::RVNGPropertyList& list) {
  if (lists_.size() >= 32) return;
  ListLevel level;
  level.bullet = clean_text(text(list, "text:bullet-char"));
  if (level.bullet.empty()) level.bullet = "\u2022";
  lists_.push_back(level);
}

void PagePainter::closeOrderedListLevel() {
  if (!lists_.empty()) lists_.pop_back();
}

void PagePainter::closeUnorderedListLevel() { closeOrderedListLevel(); }

// The label is written as ordinary text at the start of the paragraph, before the item's own spans
// open. With format "a", prefix "(", suffix ")" and 3 as the next number, the items begin "(c) "
// and "(d) ". Outside a list it is a plain paragraph.
void PagePainter::openListElement(const librevenge::RVNGPropertyList& list) {
  start_paragraph(list);
  if (lists_.empty()) return;
  ListLevel& level = lists_.back();
  if (level.ordered) {
    append_text(level.prefix + list_label(level.next_number++, level.bullet) + level.suffix + " ");
  } else {
    append_text(level.bullet + " ");
  }
}

}  // namespace pubserver
