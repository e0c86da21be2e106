/*
 * Turns a document into indented text by walking its pages, their items and links, and then the
 * document's own fonts, counts and metadata. The helpers either return a fragment of a line or
 * append whole lines to one growing string, and they read the document without changing it.
 * Optional attributes bring their own leading space, so one left at its default vanishes without a
 * gap. DrawingWriter picks its output by the kind of drawing and recurses through groups, while
 * list labels and laid-out lines are added after it. The dump works before or after layout, since
 * what layout recorded is printed just where it is present.
 */
#include "dump.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "value_text.h"

namespace pubserver {

namespace {

using value_text::colour;
using value_text::points;
using value_text::quoted;

// Three decimals, for values too fine for the shared number format. Anything that would round to
// zero is made plain zero first: -0.0004 would otherwise print as "-0.000" and differ from a true
// 0 in a comparison of dumps.
std::string fraction(double value) {
  if (std::abs(value) < 0.0005) value = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string box(const Box& b) {
  return points(b.x) + ' ' + points(b.y) + ' ' + points(b.width) + ' ' + points(b.height);
}

// Callers append this straight after a colour or a picture, so it brings its own leading space and
// is empty for an exact 1, the fully opaque case.
std::string opacity(double value) { return value == 1 ? std::string() : " opacity " + points(value); }

// The switch has no default, so a compiler can warn when a role is added without a name here. The
// return after it serves just a value outside the enumerators.
const char* role_name(Page::Role role) {
  switch (role) {
    case Page::Role::page: return "page";
    case Page::Role::background: return "background";
    case Page::Role::read_here: return "read-here";
  }
  return "page";
}

std::string identity(const Identity& id) {
  // The longest text, "chunk:4294967295", takes 17 bytes with its terminator, so nothing is cut
  // off. An unnamed identity prints no number, even if its id is set.
  char text[32];
  switch (id.kind) {
    case Identity::Kind::chunk: std::snprintf(text, sizeof text, "chunk:%u", id.id); return text;
    case Identity::Kind::shape: std::snprintf(text, sizeof text, "shape:%u", id.id); return text;
    case Identity::Kind::unnamed: break;
  }
  return "unnamed";
}

const char* reader_name(ReadBy by) {
  switch (by) {
    case ReadBy::libmspub: return "libmspub";
    case ReadBy::contents: return "contents";
    case ReadBy::escher: return "escher";
  }
  return "libmspub";
}

// The name the trace gives the bytes a picture is decoded from.
std::string digest(const librevenge::RVNGBinaryData& data) {
  // Empty data is digested as a null pointer with length 0, without asking the library for a
  // buffer.
  return data.empty() ? value_text::digest(nullptr, 0) : value_text::digest(data.getDataBuffer(), data.size());
}

// Writes a drawing and what it holds, a line each, every line `indent` deep.
class DrawingWriter {
 public:
  // Keeps a reference and appends to it, so the string must outlive the writer and whatever it
  // already holds stays in front.
  explicit DrawingWriter(std::string& out) : out_(out) {}

  void write(const Drawing& drawing, int depth) {
    // The cast hands std::visit the plain variant that Drawing derives from. Overload resolution
    // then picks the write_kind for the alternative held, so a new alternative without its own
    // overload fails to compile instead of being passed over.
    std::visit([this, depth](const auto& kind) { write_kind(kind, depth); },
               static_cast<const Drawing::variant&>(drawing));
  }

 private:
  void line(int depth, const std::string& text) {
    // Two spaces a level, so depth 2 gives four. The depth must not be negative: the cast to an
    // unsigned size would turn -1 into an enormous length.
    out_ += std::string(static_cast<std::size_t>(depth) * 2, ' ') + text + '\n';
  }

  // A fragment without a newline, shared by framed images and bitmap fills so that both describe a
  // picture alike. Type, size and digest are present even for empty data; the rest appears when it
  // differs from its default.
  static std::string picture(const Picture& p) {
    std::string out = "picture " + (p.mime_type.empty() ? std::string("unnamed") : p.mime_type) + ' ' +
                      std::to_string(p.data.size()) + " bytes " + digest(p.data);
    if (p.rotation_degrees != 0) out += " turned " + points(p.rotation_degrees);
    if (p.tiled) out += " tiled";
    // Compared with a default-constructed value, so changing the defaults of the type also changes
    // which pictures show this. It does not depend on the tiled flag above.
    if (p.tile_scale != TileScale{}) out += " tiles " + points(p.tile_scale.x) + ' ' + points(p.tile_scale.y);
    if (p.crop != PictureCrop{}) {
      out += " crop " + fraction(p.crop.left) + ' ' + fraction(p.crop.top) + ' ' + fraction(p.crop.right) + ' ' +
             fraction(p.crop.bottom);
    }
    if (p.recolour) out += " recolour " + colour(*p.recolour);
    if (p.transparent_colour) out += " transparent " + colour(*p.transparent_colour);
    return out + opacity(p.opacity);
  }

  static const char* gradient_kind(Gradient::Kind kind) {
    switch (kind) {
      case Gradient::Kind::linear: return "linear";
      case Gradient::Kind::axial: return "axial";
      case Gradient::Kind::radial: return "radial";
      case Gradient::Kind::rectangular: return "rectangular";
    }
    return "linear";
  }

  static std::string arrowhead(const Arrowhead& head) {
    // Both tables are indexed by number, so the kinds must stay in the order of Arrowhead::Kind.
    // Sizes are clamped to the table: -1 reads as "small" and 5 as "large". The kind is not
    // clamped.
    static const char* const kinds[] = {"none", "triangle", "stealth", "diamond", "oval", "open"};
    static const char* const sizes[] = {"small", "medium", "large"};
    if (head.kind == Arrowhead::Kind::none) return "none";
    const auto size = [](int value) { return sizes[std::clamp(value, 0, 2)]; };
    return std::string(kinds[static_cast<int>(head.kind)]) + ' ' + size(head.width) + ' ' + size(head.length);
  }

  void write_kind(const std::monostate&, int) {}

  void write_kind(const StyledPath& path, int depth) {
    const GraphicStyle& style = path.style;
    line(depth, path.closed ? "path" : "path open");
    // An open path skips its fill whatever the style holds, to match what is drawn. Its stroke,
    // shadow and outline are still written below.
    if (path.closed) {
      // The winding rule matters just to filling, so it ends the fill line and is not mentioned
      // when there is no fill.
      const std::string even_odd = style.even_odd ? " even-odd" : "";
      switch (style.fill) {
        case GraphicStyle::Fill::none: break;
        case GraphicStyle::Fill::solid:
          line(depth + 1, "fill " + colour(style.fill_colour) + opacity(style.fill_opacity) + even_odd);
          break;
        case GraphicStyle::Fill::gradient: {
          const Gradient& g = style.gradient;
          std::string text = std::string("fill gradient ") + gradient_kind(g.kind) + " angle " +
                             points(g.angle_degrees) + (g.angle_in_square ? " in square" : "") + " centre " +
                             points(g.centre_x) + ' ' + points(g.centre_y) + " stops";
          // Each stop is its offset, its colour and, unless it is 1, its opacity, in the order the
          // gradient stores them.
          for (const GradientStop& stop : g.stops)
            text += ' ' + points(stop.offset) + ' ' + colour(stop.colour) + opacity(stop.opacity);
          line(depth + 1, text + even_odd);
          break;
        }
        case GraphicStyle::Fill::bitmap: line(depth + 1, "fill " + picture(style.picture) + even_odd); break;
      }
    }
    if (style.stroke) {
      std::string text = "stroke " + colour(style.stroke_colour) + opacity(style.stroke_opacity) + " width " +
                         points(style.stroke_width);
      if (!style.dashes.empty()) {
        text += " dashes";
        for (const double dash : style.dashes) text += ' ' + points(dash);
      }
      // One arrowhead is enough to print both ends, so that position tells start from end: a line
      // with a medium triangle at its end alone gives "arrows none, triangle medium medium".
      if (style.start_arrow.kind != Arrowhead::Kind::none || style.end_arrow.kind != Arrowhead::Kind::none) {
        text += " arrows " + arrowhead(style.start_arrow) + ", " + arrowhead(style.end_arrow);
      }
      line(depth + 1, text);
    }
    if (style.shadow) {
      line(depth + 1, "shadow " + colour(style.shadow->colour) + opacity(style.shadow->opacity) + " offset " +
                          points(style.shadow->offset_x) + ' ' + points(style.shadow->offset_y));
    }
    line(depth + 1, "outline" + value_text::path(path.path));
  }

  void write_kind(const FramedImage& image, int depth) {
    line(depth, "image frame " + box(image.frame));
    line(depth + 1, picture(image.picture));
  }

  // Describes one style in a fixed order, so two spans that look alike give the same text. Font
  // and colour are always written; the other attributes appear when set or different from their
  // default.
  static std::string span(const SpanStyle& s) {
    std::string out = "font " + quoted(s.font_name);
    if (s.font_embedded) out += " embedded";
    if (s.size_points) out += " size " + points(*s.size_points);
    if (s.bold) out += " bold";
    if (s.italic) out += " italic";
    // Indexed by the enumerator's value, as are the transforms below: a change to either enum's
    // order needs the same change in its table.
    static const char* const underlines[] = {"none", "single", "double", "wave", "dotted", "dashed"};
    if (s.underline != SpanStyle::Underline::none)
      out += std::string(" underline ") + underlines[static_cast<int>(s.underline)];
    // Two separate properties: "hollow" is a plain flag, while "outlined" has a colour and width
    // of its own. A span with both set shows both.
    if (s.outline) out += " hollow";
    if (s.letter_outline)
      out += " outlined " + colour(s.letter_outline->colour) + ' ' + points(s.letter_outline->width);
    if (s.shadow) out += " shadow";
    if (s.relief == SpanStyle::Relief::embossed) out += " embossed";
    if (s.relief == SpanStyle::Relief::engraved) out += " engraved";
    if (s.strikethrough) out += " strikethrough";
    if (s.small_caps) out += " small-caps";
    static const char* const transforms[] = {"none", "uppercase", "lowercase", "capitalize"};
    if (s.transform != SpanStyle::Transform::none) out += std::string(" ") + transforms[static_cast<int>(s.transform)];
    out += " colour " + colour(s.colour);
    if (s.highlight) out += " highlight " + colour(*s.highlight);
    // Rise and scale go through fraction() to keep three decimals: a factor of 0.58333 prints as
    // "scaled 0.583".
    if (s.rise != 0) out += " rise " + fraction(s.rise);
    if (s.size_factor != 1) out += " scaled " + fraction(s.size_factor);
    if (s.letter_spacing != 0) out += " spacing " + points(s.letter_spacing);
    if (!s.language.empty()) out += " language " + s.language;
    return out;
  }

  static std::string paragraph_style(const ParagraphStyle& p) {
    static const char* const aligns[] = {"left", "centre", "right", "justify"};
    std::string out = std::string("paragraph ") + aligns[static_cast<int>(p.align)];
    // Margins, like the spaces below, are printed as a pair when either is nonzero, so the first
    // number is always the left one and the second the right.
    if (p.margin_left != 0 || p.margin_right != 0)
      out += " margins " + points(p.margin_left) + ' ' + points(p.margin_right);
    if (p.space_before != 0 || p.space_after != 0)
      out += " space " + points(p.space_before) + ' ' + points(p.space_after);
    if (p.first_line_indent != 0) out += " indent " + points(p.first_line_indent);
    // The factor and the fixed pitch are independent optionals, told apart by their words; if both
    // are set, both are shown. An absent value prints nothing, but a stored 0 is printed.
    if (p.line_height_factor) out += " line-height " + fraction(*p.line_height_factor);
    if (p.line_height_points) out += " line-pitch " + points(*p.line_height_points);
    static const char* const tabs[] = {"left", "right", "centre", "decimal"};
    for (const TabStop& tab : p.tabs)
      out += std::string(" tab ") + points(tab.position) + ' ' + tabs[static_cast<int>(tab.kind)];
    return out;
  }

  // Shared by text boxes and table cells. Each paragraph gives a style line, with its runs one
  // level deeper.
  void flow(const TextFlow& text, int depth) {
    for (const Paragraph& paragraph : text.paragraphs) {
      line(depth, paragraph_style(paragraph.style));
      // A paragraph without runs still takes up a line's height, so the span that sizes it is
      // shown in their place. With no such span, the style line stands alone.
      if (paragraph.runs.empty() && paragraph.first_span)
        line(depth + 1, "empty, sized by " + span(*paragraph.first_span));
      for (const TextRun& run : paragraph.runs) line(depth + 1, "run " + quoted(run.text) + ' ' + span(run.style));
    }
  }

  void write_kind(const TextBox& text, int depth) {
    static const char* const aligns[] = {"top", "middle", "bottom"};
    // The padding is written left, top, right, bottom, which is not the order TextBox declares the
    // fields in. Keep this order when editing, as the numbers carry no labels.
    std::string head = "text box " + box(text.box) + " padding " + points(text.padding_left) + ' ' +
                       points(text.padding_top) + ' ' + points(text.padding_right) + ' ' + points(text.padding_bottom) +
                       ' ' + aligns[static_cast<int>(text.vertical_align)];
    if (text.rotation_degrees != 0) head += " turned " + points(text.rotation_degrees);
    if (text.columns > 1) head += " columns " + std::to_string(text.columns) + " gap " + points(text.column_gap);
    line(depth, head);
    flow(text.flow, depth + 1);
    // Paragraphs are counted from 1 for the reader but bytes from 0, as stored: paragraph index 0
    // and byte 5 print as "object at paragraph 1 byte 5".
    for (const TextPosition& place : text.object_places) {
      line(depth + 1,
           "object at paragraph " + std::to_string(place.paragraph + 1) + " byte " + std::to_string(place.byte));
    }
  }

  void write_kind(const Table& table, int depth) {
    std::string head = "table box " + box(table.box) + " columns";
    for (const double width : table.column_widths) head += ' ' + points(width);
    head += " rows";
    for (const double height : table.row_heights) head += ' ' + points(height);
    line(depth, head);
    static const char* const aligns[] = {"top", "middle", "bottom"};
    static const char* const sides[] = {"left", "right", "top", "bottom"};
    for (const TableCell& cell : table.cells) {
      std::string text = "cell column " + std::to_string(cell.column + 1) + " row " + std::to_string(cell.row + 1);
      // Both spans are written as soon as one differs from 1, columns first: a cell two columns
      // wide and one row high gives "span 2 1".
      if (cell.column_span != 1 || cell.row_span != 1) {
        text += " span " + std::to_string(cell.column_span) + ' ' + std::to_string(cell.row_span);
      }
      text += std::string(" ") + aligns[static_cast<int>(cell.vertical_align)];
      if (cell.background) text += " background " + colour(*cell.background);
      // The index also picks the side's name, so the borders must be stored left, right, top,
      // bottom, and be no more than four. A border of zero width is left out, whatever its colour.
      for (std::size_t i = 0; i < cell.borders.size(); ++i) {
        if (cell.borders[i].width > 0)
          text +=
              std::string(" ") + sides[i] + ' ' + colour(cell.borders[i].colour) + ' ' + points(cell.borders[i].width);
      }
      line(depth + 1, text);
      // Two levels below the table, which puts the cell's paragraphs under the cell's own line.
      flow(cell.text, depth + 2);
    }
  }

  void write_kind(const WordArt& art, int depth) {
    // Centre comes first here, unlike the table for paragraphs, because the index is the value of
    // WordArt's own alignment enum. The two tables cannot be shared.
    static const char* const aligns[] = {"centre", "left", "right"};
    std::string text = "wordart " + quoted(art.text) + " font " + quoted(art.font) + " frame " + box(art.frame);
    if (art.rotation_degrees != 0) text += " turned " + points(art.rotation_degrees);
    if (art.bold) text += " bold";
    if (art.italic) text += " italic";
    if (art.underline) text += " underline";
    text += std::string(" ") + aligns[static_cast<int>(art.align)];
    if (art.fill) text += " fill " + colour(*art.fill);
    if (art.line) text += " line " + colour(*art.line) + ' ' + points(art.line_width);
    if (art.glow) {
      // The glow's opacity is spelled out even when it is 1, since this does not go through
      // opacity().
      text += " glow " + colour(art.glow->colour) + " opacity " + points(art.glow->opacity) + " radius " +
              points(art.glow->radius);
    }
    line(depth, text);
  }

  void write_kind(const Group& group, int depth) {
    line(depth, "group");
    // Goes back through write(), so a member may be of any kind, a nested group included, and is
    // indented below its parent in drawing order.
    for (const Drawing& member : group.members) write(member, depth + 1);
  }

  std::string& out_;
};

const char* drawing_kind(const Drawing& drawing) {
  static const char* const kinds[] = {"nothing", "path", "image", "text", "table", "wordart", "group"};
  // Names are found by the variant's index. The assertion catches an alternative added or removed
  // without its name, but not two that swap places, so the order has to be kept by hand.
  static_assert(std::size(kinds) == std::variant_size_v<Drawing::variant>);
  // A drawing left valueless by a failed assignment draws nothing.
  return drawing.index() < std::size(kinds) ? kinds[drawing.index()] : kinds[0];
}

const char* list_kind_name(ListItem::Kind kind) {
  switch (kind) {
    case ListItem::Kind::bullet: return "bullet";
    case ListItem::Kind::arabic: return "arabic";
    case ListItem::Kind::arabic_two_digits: return "arabic-two-digits";
    case ListItem::Kind::upper_roman: return "upper-roman";
    case ListItem::Kind::lower_roman: return "lower-roman";
    case ListItem::Kind::upper_letter: return "upper-letter";
    case ListItem::Kind::lower_letter: return "lower-letter";
  }
  return "bullet";
}

// A text box's list items, a line each: the paragraph, the list's form, the label it shows
// and what the list names of the label's font, size and first number.
std::string lists(const Drawing& drawing) {
  // Looks just at the item's own drawing: text boxes are never members of a group, so there is
  // nothing to search for deeper. Other kinds give an empty string.
  const auto* box = std::get_if<TextBox>(&drawing);
  if (!box) return {};
  std::string out;
  for (std::size_t p = 0; p < box->flow.paragraphs.size(); ++p) {
    const Paragraph& paragraph = box->flow.paragraphs[p];
    // The label is read from the first run, so a list paragraph without runs is skipped before
    // front() is called on an empty vector.
    if (!paragraph.list || paragraph.runs.empty()) continue;
    const ListItem& item = *paragraph.list;
    std::string label = paragraph.runs.front().text;
    // The label's run may end with the tab that separates it from the text. One is dropped, so
    // "1." followed by a tab is shown as "1."; further tabs would stay.
    if (!label.empty() && label.back() == '\t') label.pop_back();
    // The number counts all paragraphs of the box, not just list items, so it matches the
    // paragraph numbers of links and overflow.
    out += "    list paragraph " + std::to_string(p + 1) + ' ' + list_kind_name(item.kind) + " label " + quoted(label);
    if (!item.font_name.empty()) out += " font " + quoted(item.font_name);
    if (item.size_points) out += " size " + points(*item.size_points);
    // The restart is optional, so a list that restarts from 0 is still told apart from one that
    // does not restart.
    if (item.restart) out += " from " + std::to_string(*item.restart);
    out += '\n';
  }
  return out;
}

// The lines layout shows of an item's text, a line each, then where its overflow begins.
std::string layout(const TextLayoutSummary& summary) {
  std::string out;
  for (const LaidOutLine& line : summary.lines) {
    out += "    line ";
    // Cell and column are optional and stored from 0, but printed from 1. Without them the line
    // simply starts with its text and ends with its baseline.
    if (line.cell) out += "cell " + std::to_string(*line.cell + 1) + ' ';
    out += quoted(line.text) + " at " + points(line.left) + ' ' + points(line.baseline);
    if (line.column) out += " column " + std::to_string(*line.column + 1);
    out += '\n';
    for (const LaidOutRun& run : line.runs) {
      out += "      run " + quoted(run.text) + " face " + quoted(run.face) + " at " + points(run.left) + " width " +
             points(run.width) + '\n';
    }
  }
  // Where the first text that did not fit begins: paragraph index 2 and byte 14 print as "overflow
  // at paragraph 3 byte 14". No line at all means layout recorded no overflow.
  if (summary.overflow) {
    out += "    overflow at paragraph " + std::to_string(summary.overflow->paragraph + 1) + " byte " +
           std::to_string(summary.overflow->byte) + '\n';
  }
  return out;
}

}  // namespace

std::string dump(const Document& document) {
  std::string out;
  for (std::size_t p = 0; p < document.pages.size(); ++p) {
    const Page& page = document.pages[p];
    // Pages left out of the PDF are numbered too, so if the second of three is left out, the last
    // is still "page 3" here. "blank" is kept for written pages, as "left-out" already says that
    // nothing is drawn.
    out += "page " + std::to_string(p + 1) + ' ' + role_name(page.role) + ' ' + identity(page.identity) + " size " +
           points(page.width) + ' ' + points(page.height) + (page.written ? "" : " left-out") +
           (page.written && !page.items_drawn ? " blank" : "") + '\n';
    for (std::size_t i = 0; i < page.items.size(); ++i) {
      const Item& item = page.items[i];
      out += "  item " + std::to_string(i + 1) + ' ' + drawing_kind(item.drawing) + ' ' + identity(item.identity) +
             " by " + reader_name(item.read_by);
      if (item.shape_type) out += " type " + std::to_string(*item.shape_type);
      if (item.frame) out += " frame " + box(*item.frame);
      out += '\n';
      if (!item.alternative_text.empty()) out += "    alternative text " + quoted(item.alternative_text) + '\n';
      // Within this if, the name hides the function box(), so a rectangle cannot be formatted here
      // without renaming one of them.
      if (const auto* box = std::get_if<TextBox>(&item.drawing)) {
        for (const TextLink& link : box->flow.links) {
          out += "    text link paragraph " + std::to_string(link.start.paragraph + 1) + " bytes " +
                 std::to_string(link.start.byte) + '-' + std::to_string(link.end.byte) + " uri " + quoted(link.uri) +
                 '\n';
        }
      }
      // What text behind the item keeps clear of, and how far.
      if (item.keeps_text_clear) {
        // The four distances follow in the order left, top, right, bottom, and are shown just for
        // an item that has a frame for them to apply to.
        const WrapDistances& away = item.wrap_distances;
        out += "    keeps text clear of " + box(*item.keeps_text_clear) + " by " + points(away.left) + ' ' +
               points(away.top) + ' ' + points(away.right) + ' ' + points(away.bottom) + '\n';
      }
      if (item.story) {
        // The story's id is printed as the file numbers it, but its place in the chain from 1, so
        // the first box of story 7 is "story 7 box 1".
        out += "    story " + std::to_string(item.story->story) + " box " + std::to_string(item.story->box + 1) + '\n';
      }
      // Depth 2 gives the four spaces that the lines built by hand here, in lists() and in
      // layout() also start with. Change them together or the item's details no longer line up.
      DrawingWriter(out).write(item.drawing, 2);
      out += lists(item.drawing);
      if (item.layout) out += layout(*item.layout);
    }
    for (const Link& link : page.links) {
      out += "  link " + identity(link.identity) + " area " + box(link.area) + " uri " + quoted(link.uri) + '\n';
    }
  }
  // A publication without a page written is exported as one blank page of this size.
  if (std::none_of(document.pages.begin(), document.pages.end(), [](const Page& page) { return page.written; })) {
    // none_of also holds for an empty range, so a document with no pages at all gets this line as
    // well as one whose pages are all left out.
    out += "blank page size " + points(document.page_when_empty.width) + ' ' + points(document.page_when_empty.height) +
           '\n';
  }
  for (const std::string& font : document.embedded_fonts) out += "font " + quoted(font) + " embedded\n";
  for (const auto& [named, face] : document.text_faces)
    out += "text font " + quoted(named) + " drawn with " + quoted(face) + '\n';
  // Said wherever there is text, so that 0 is read as "every character drawn".
  if (!document.text_faces.empty() || document.characters_not_drawn > 0) {
    out += "characters not drawn " + std::to_string(document.characters_not_drawn) + '\n';
  }
  // Unlike the character count, this one and the next stay silent at 0, so a dump without these
  // lines means nothing of the kind was counted.
  if (document.pictures_not_drawn > 0)
    out += "pictures not drawn " + std::to_string(document.pictures_not_drawn) + '\n';
  if (document.wordart_not_drawn > 0) out += "WordArt not drawn " + std::to_string(document.wordart_not_drawn) + '\n';
  // The map iterates in key order, so the order in which the metadata was read does not affect the
  // dump.
  for (const auto& [key, value] : document.metadata) out += "metadata " + key + ' ' + quoted(value) + '\n';
  return out;
}

}  // namespace pubserver
