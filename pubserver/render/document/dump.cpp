#include "dump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "value_text.h"

namespace pubserver {

namespace {

using value_text::colour;
using value_text::points;
using value_text::quoted;

const char* role_name(Page::Role role) {
  switch (role) {
    case Page::Role::page: return "page";
    case Page::Role::background: return "background";
    case Page::Role::read_here: return "read-here";
  }
  return "page";
}

const char* kind_name(Item::Kind kind) {
  switch (kind) {
    case Item::Kind::shape: return "shape";
    case Item::Kind::line: return "line";
    case Item::Kind::picture: return "picture";
    case Item::Kind::text: return "text";
    case Item::Kind::table: return "table";
    case Item::Kind::wordart: return "wordart";
    case Item::Kind::outline: return "outline";
  }
  return "shape";
}

std::string identity(const Identity& id) {
  char text[32];
  switch (id.kind) {
    case Identity::Kind::chunk: std::snprintf(text, sizeof text, "chunk:%u", id.id); return text;
    case Identity::Kind::shape: std::snprintf(text, sizeof text, "shape:%u", id.id); return text;
    case Identity::Kind::unnamed: break;
  }
  return "unnamed";
}

// The scale of the tiles of the texture an item is filled with, across and down.
std::string tile_scale(const Item& item) {
  if (item.tile_scale == TileScale{}) return {};
  char text[64];
  std::snprintf(text, sizeof text, " tiles %.2f %.2f", item.tile_scale.x, item.tile_scale.y);
  return text;
}

// An item's shadow: its colour, its opacity and how far it lies right and down.
std::string shadow(const Item& item) {
  if (!item.shadow) return {};
  char text[96];
  std::snprintf(text, sizeof text, " opacity %.2f offset %.2f %.2f", item.shadow->opacity, item.shadow->offset_x,
                item.shadow->offset_y);
  return " shadow " + colour(item.shadow->colour) + text;
}

// The gradient an item's outline is filled with: its angle (and whether it is taken in the box
// as a square), then each stop's place, colour and opacity where it is not whole.
std::string gradient(const Item& item) {
  const StyledPath* path = first_path(item.drawing);
  if (!path || path->style.fill != GraphicStyle::Fill::gradient) return {};
  const Gradient& shading = path->style.gradient;
  static const char* const kinds[] = {"linear", "axial", "radial", "rectangular"};
  std::string out = std::string(" gradient ") + kinds[static_cast<int>(shading.kind)] + " angle " +
                    points(shading.angle_degrees) + (shading.angle_in_square ? " in square" : "");
  for (const GradientStop& stop : shading.stops) {
    out += ' ' + points(stop.offset) + ' ' + colour(stop.colour);
    if (stop.opacity < 1) out += " opacity " + points(stop.opacity);
  }
  return out;
}

// A line's arrowheads, at its start and its end: kind, width and length.
std::string arrows(const Item& item) {
  if (item.start_arrow.kind == Arrowhead::Kind::none && item.end_arrow.kind == Arrowhead::Kind::none) return {};
  static const char* const kinds[] = {"none", "triangle", "stealth", "diamond", "oval", "open"};
  static const char* const sizes[] = {"small", "medium", "large"};
  const auto one = [&](const Arrowhead& head) {
    if (head.kind == Arrowhead::Kind::none) return std::string("none");
    return std::string(kinds[static_cast<int>(head.kind)]) + ' ' + sizes[head.width] + ' ' + sizes[head.length];
  };
  return " arrows " + one(item.start_arrow) + ", " + one(item.end_arrow);
}

// The crop of the picture an item draws, as fractions of the picture: left, top, right, bottom.
std::string crop(const Item& item) {
  if (item.crop == PictureCrop{}) return {};
  char text[64];
  std::snprintf(text, sizeof text, " crop %.3f %.3f %.3f %.3f", item.crop.left, item.crop.top, item.crop.right,
                item.crop.bottom);
  return text;
}

const char* reader_name(ReadBy by) {
  switch (by) {
    case ReadBy::libmspub: return "libmspub";
    case ReadBy::contents: return "contents";
    case ReadBy::escher: return "escher";
  }
  return "libmspub";
}

// The lines layout shows of an item's text, a line each, then where its overflow begins.
std::string layout(const TextLayoutSummary& summary) {
  std::string out;
  for (const LaidOutLine& line : summary.lines) {
    out += "    line ";
    if (line.cell) out += "cell " + std::to_string(*line.cell + 1) + ' ';
    out += quoted(line.text) + " at " + points(line.left) + ' ' + points(line.baseline) + '\n';
  }
  if (summary.overflow) {
    out += "    overflow at paragraph " + std::to_string(summary.overflow->paragraph + 1) + " byte " +
           std::to_string(summary.overflow->byte) + '\n';
  }
  return out;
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
  const auto* box = std::get_if<TextBox>(&drawing);
  if (!box) return {};
  std::string out;
  for (std::size_t p = 0; p < box->flow.paragraphs.size(); ++p) {
    const Paragraph& paragraph = box->flow.paragraphs[p];
    if (!paragraph.list || paragraph.runs.empty()) continue;
    const ListItem& item = *paragraph.list;
    std::string label = paragraph.runs.front().text;
    if (!label.empty() && label.back() == '\t') label.pop_back();
    out += "    list paragraph " + std::to_string(p + 1) + ' ' + list_kind_name(item.kind) + " label " + quoted(label);
    if (!item.font_name.empty()) out += " font " + quoted(item.font_name);
    if (item.size_points) out += " size " + points(*item.size_points);
    if (item.restart) out += " from " + std::to_string(*item.restart);
    out += '\n';
  }
  return out;
}

}  // namespace

std::string dump(const Document& document) {
  std::string out;
  for (std::size_t p = 0; p < document.pages.size(); ++p) {
    const Page& page = document.pages[p];
    out += "page " + std::to_string(p + 1) + ' ' + role_name(page.role) + ' ' + identity(page.identity) + " size " +
           points(page.width) + ' ' +
           points(page.height) + (page.written ? "" : " left-out") + '\n';
    for (std::size_t i = 0; i < page.items.size(); ++i) {
      const Item& item = page.items[i];
      out += "  item " + std::to_string(i + 1) + ' ' + kind_name(item.kind) + ' ' + identity(item.identity) + " by " +
             reader_name(item.read_by);
      if (item.shape_type) out += " type " + std::to_string(*item.shape_type);
      if (item.frame) {
        out += " frame " + points(item.frame->x) + ' ' + points(item.frame->y) + ' ' + points(item.frame->width) + ' ' +
               points(item.frame->height);
      }
      if (item.fill) out += " fill " + colour(*item.fill);
      out += gradient(item);
      if (item.line) out += " line " + colour(*item.line) + ' ' + points(item.line_width);
      if (!item.text.empty()) out += " text " + quoted(item.text);
      if (item.text_columns > 1) out += " columns " + std::to_string(item.text_columns) + " gap " + points(item.column_gap);
      out += crop(item);
      out += tile_scale(item);
      out += shadow(item);
      if (item.transparent_colour) out += " transparent " + colour(*item.transparent_colour);
      if (item.picture_opacity < 1) {
        char text[32];
        std::snprintf(text, sizeof text, " picture opacity %.2f", item.picture_opacity);
        out += text;
      }
      out += arrows(item);
      for (const auto& [letters, outline] : item.outlined_letters) {
        out += " outlined " + quoted(letters) + " line " + colour(outline.colour) + ' ' + points(outline.width);
      }
      out += '\n';
      if (!item.alternative_text.empty()) out += "    alternative text " + quoted(item.alternative_text) + '\n';
      out += lists(item.drawing);
      if (item.layout) out += layout(*item.layout);
    }
    for (const Link& link : page.links) {
      out += "  link " + identity(link.identity) + " area " + points(link.area.x) + ' ' + points(link.area.y) + ' ' +
             points(link.area.width) + ' ' + points(link.area.height) + " uri " + quoted(link.uri) + '\n';
    }
  }
  for (const std::string& font : document.embedded_fonts) out += "font " + quoted(font) + " embedded\n";
  for (const auto& [named, face] : document.text_faces) out += "text font " + quoted(named) + " drawn with " + quoted(face) + '\n';
  // Said wherever there is text, so that 0 is read as "every character drawn".
  if (!document.text_faces.empty() || document.characters_not_drawn > 0) {
    out += "characters not drawn " + std::to_string(document.characters_not_drawn) + '\n';
  }
  if (document.pictures_not_drawn > 0) out += "pictures not drawn " + std::to_string(document.pictures_not_drawn) + '\n';
  if (document.wordart_not_drawn > 0) out += "WordArt not drawn " + std::to_string(document.wordart_not_drawn) + '\n';
  for (const auto& [key, value] : document.metadata) out += "metadata " + key + ' ' + quoted(value) + '\n';
  return out;
}

}  // namespace pubserver
