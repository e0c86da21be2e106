#include "shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>

#include "blocks.h"
#include "render/read/ole/byte_reader.h"
#include "contents_directory.h"
#include "hyperlink_object.h"
#include "common/unicode.h"
#include "render/read/ole/whole_stream.h"

namespace pubserver {

namespace {

// Groups nest a few levels in real documents; a deeper tree is a damaged one.
constexpr int max_nesting = 32;
// Longer texts are not WordArt headings; they are left out rather than drawn a letter high.
constexpr std::size_t max_text_units = 4096;

constexpr double emus_per_point = 12700;

// Escher record types.
constexpr uint16_t drawing_group_container = 0xf000;
constexpr uint16_t drawing_container = 0xf002;
constexpr uint16_t group_container = 0xf003;
constexpr uint16_t shape_container = 0xf004;
constexpr uint16_t shape_record = 0xf00a;
constexpr uint16_t options_record = 0xf00b;
constexpr uint16_t group_frame = 0xf009;
constexpr uint16_t child_anchor = 0xf00f;
constexpr uint16_t client_anchor = 0xf010;
constexpr uint16_t client_data = 0xf011;
constexpr uint16_t tertiary_options_record = 0xf122;

constexpr uint16_t plain_wordart_shape = 136;
// Escher numbers every kind of WordArt from plain text to the "can down" warp.
constexpr uint16_t last_wordart_shape = 175;
constexpr uint16_t line_shape = 20;
constexpr uint16_t straight_connector_shape = 32;
constexpr uint16_t picture_frame_shape = 75;
constexpr uint16_t text_box_shape = 202;
constexpr uint32_t group_flag = 0x1;

// Option ids, without their "complex" bit (0x8000) and "blip" bit (0x4000).
constexpr uint16_t rotation_option = 0x0004;
constexpr uint16_t crop_top_option = 0x0100;
constexpr uint16_t crop_bottom_option = 0x0101;
constexpr uint16_t crop_left_option = 0x0102;
constexpr uint16_t crop_right_option = 0x0103;
constexpr uint16_t wrap_left_option = 0x0384;  // then top, right and bottom
constexpr uint16_t transparent_colour_option = 0x0107;
constexpr uint16_t picture_opacity_option = 0x0120;  // in the second options table
constexpr uint16_t text_option = 0x00c0;
constexpr uint16_t align_option = 0x00c2;
constexpr uint16_t font_option = 0x00c5;
constexpr uint16_t text_flags_option = 0x00ff;
constexpr uint16_t fill_type_option = 0x0180;
constexpr uint16_t fill_colour_option = 0x0181;
constexpr uint16_t fill_picture_option = 0x0186;
constexpr uint16_t shade_list_option = 0x0197;
constexpr uint16_t fill_flags_option = 0x01bf;
constexpr uint16_t line_colour_option = 0x01c0;
constexpr uint16_t line_width_option = 0x01cb;
constexpr uint16_t line_flags_option = 0x01ff;
constexpr uint16_t start_arrow_option = 0x01d0;  // then the end's, and each one's width and length
// A glow, in the second options table: its colour, opacity (of 65536), radius (EMU), and
// whether it is on (bit 0 of the flags; Publisher keeps a radius of 1 point when it is off).
constexpr uint16_t glow_colour_option = 0x0840;
constexpr uint16_t glow_opacity_option = 0x0842;
constexpr uint16_t glow_radius_option = 0x0843;
constexpr uint16_t glow_flags_option = 0x087f;
constexpr uint16_t texture_scale_x_option = 0x08c4;
constexpr uint16_t texture_scale_y_option = 0x08c5;
constexpr uint16_t geometry_flags_option = 0x017f;
constexpr uint16_t description_option = 0x0381;
constexpr uint16_t hyperlink_option = 0x0382;

// Client data and client anchor ids, as libmspub reads them.
constexpr uint16_t shape_id_field = 0x6801;
constexpr uint16_t anchor_fields[] = {0x2001, 0x2002, 0x2003, 0x2004};


// ---- The Escher stream -------------------------------------------------------------------

struct Record {
  uint16_t version_and_instance = 0;
  uint16_t type = 0;
  std::size_t body = 0;  // offset of the contents
  std::size_t length = 0;
  std::size_t next = 0;  // offset of the record after this one
  uint16_t instance() const { return version_and_instance >> 4; }
};

// The records between `begin` and `end`, each checked to lie inside them; a record that
// claims more than is left ends the list.
std::vector<Record> records(const ByteReader& in, std::size_t begin, std::size_t end) {
  std::vector<Record> found;
  std::size_t at = begin;
  while (at < end && end - at >= 8) {
    Record record{in.word(at), in.word(at + 2), at + 8, in.dword(at + 4), 0};
    if (record.length > end - record.body) break;
    record.next = record.body + record.length;
    // Drawing containers are followed by four bytes of their own, as libmspub skips them.
    if (record.type == drawing_container || record.type == drawing_group_container) {
      record.next = std::min(end, record.next + 4);
    }
    found.push_back(record);
    at = record.next;
  }
  return found;
}

const Record* first_of(const std::vector<Record>& list, uint16_t type) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.type == type; });
  return found == list.end() ? nullptr : &*found;
}

// An id/value list (client data, client anchor): four bytes libmspub skips, then pairs of a
// 16-bit id and a 32-bit value.
std::map<uint16_t, uint32_t> field_values(const ByteReader& in, const Record& record) {
  std::map<uint16_t, uint32_t> values;
  for (std::size_t at = record.body + 4; at + 6 <= record.body + record.length; at += 6) {
    values[in.word(at)] = in.dword(at + 2);
  }
  return values;
}

struct Options {
  std::map<uint16_t, uint32_t> values;
  std::map<uint16_t, std::pair<std::size_t, std::size_t>> complex;  // offset and length of the data
  bool complex_whole = true;  // whether every complex value lay inside the record
};

// An options record: a table of 6-byte entries, then the data of the complex ones, in the
// table's order, each as long as its entry's value says.
Options read_options(const ByteReader& in, const Record& record) {
  Options options;
  const std::size_t end = record.body + record.length;
  const std::size_t count = record.instance();
  if (count * 6 > record.length) {
    options.complex_whole = false;
    return options;
  }
  std::size_t data = record.body + count * 6;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = record.body + i * 6;
    const uint16_t id = in.word(entry);
    const uint32_t value = in.dword(entry + 2);
    const uint16_t number = id & 0x3fff;
    options.values[number] = value;
    if (id & 0x8000) {
      if (value > end - data) {
        options.complex_whole = false;
        data = end;
        continue;
      }
      options.complex[number] = {data, value};
      data += value;
    }
  }
  return options;
}

// A UTF-16 string that ends at its first NUL or at the end of its data. Control characters
// other than line breaks are dropped; a lone surrogate becomes U+FFFD.
std::optional<std::string> utf16_text(const ByteReader& in, std::pair<std::size_t, std::size_t> place) {
  const auto [offset, length] = place;
  if (!in.has(offset, length) || length / 2 > max_text_units) return std::nullopt;
  std::string out;
  for (std::size_t at = offset; at + 2 <= offset + length; at += 2) {
    uint32_t code = in.word(at);
    if (code == 0) break;
    if (code >= 0xd800 && code < 0xdc00 && at + 4 <= offset + length && in.word(at + 2) >= 0xdc00 &&
        in.word(at + 2) < 0xe000) {
      code = 0x10000 + ((code - 0xd800) << 10) + (in.word(at + 2) - 0xdc00);
      at += 2;
    } else if (code >= 0xd800 && code < 0xe000) {
      code = 0xfffd;
    }
    if (code == '\r') {
      if (at + 4 <= offset + length && in.word(at + 2) == '\n') at += 2;
      code = '\n';
    }
    if (code < 0x20 && code != '\n') continue;
    tarvoke::append_utf8(out, code);
  }
  return out;
}

// A boolean of a set whose upper half says which bits of the lower half are set at all.
bool flag(const Options& options, uint16_t id, unsigned bit, bool otherwise) {
  const auto found = options.values.find(id);
  if (found == options.values.end() || !(found->second & (1u << (bit + 16)))) return otherwise;
  return (found->second >> bit) & 1;
}

std::optional<uint32_t> value(const Options& options, uint16_t id) {
  const auto found = options.values.find(id);
  if (found == options.values.end()) return std::nullopt;
  return found->second;
}

struct Placement {
  Box frame;  // points, from the page's centre
  double rotation_degrees = 0;
};

// Where a top-level shape lies, from its client anchor, as libmspub places it.
std::optional<Placement> placement_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* anchor_at = first_of(parts, client_anchor);
  if (!anchor_at) return std::nullopt;
  const auto anchor = field_values(in, *anchor_at);
  int32_t corners[4] = {};
  for (int i = 0; i < 4; ++i) {
    const auto found = anchor.find(anchor_fields[i]);
    if (found == anchor.end()) return std::nullopt;
    corners[i] = static_cast<int32_t>(found->second);
  }
  Placement place;
  const double x1 = std::min(corners[0], corners[2]) / emus_per_point;
  const double y1 = std::min(corners[1], corners[3]) / emus_per_point;
  place.frame = Box{x1, y1, std::max(corners[0], corners[2]) / emus_per_point - x1,
                    std::max(corners[1], corners[3]) / emus_per_point - y1};
  const Record* options_at = first_of(parts, options_record);
  const auto rotation = options_at ? value(read_options(in, *options_at), rotation_option) : std::nullopt;
  if (!rotation) return place;
  const double degrees = std::fmod(static_cast<int32_t>(*rotation) / 65536.0, 360.0);
  place.rotation_degrees = degrees < 0 ? degrees + 360 : degrees;
  // The anchor of a shape turned nearer upright than flat holds its turned frame, as
  // libmspub reads it: the frame itself is the anchor's turned a quarter about its centre.
  const bool quarter = (place.rotation_degrees >= 45 && place.rotation_degrees < 135) ||
                       (place.rotation_degrees >= 225 && place.rotation_degrees < 315);
  if (quarter) {
    const Box turned = place.frame;
    place.frame = Box{turned.x + turned.width / 2 - turned.height / 2, turned.y + turned.height / 2 - turned.width / 2,
                      turned.height, turned.width};
  }
  return place;
}

// The WordArt of one shape container, when it is plain WordArt with text that can be read.
std::optional<WordArt> wordart_of(const ByteReader& in, const std::vector<Record>& parts, uint32_t id,
                                  const std::vector<Rgb>& palette) {
  const Record* shape = first_of(parts, shape_record);
  const Record* options_at = first_of(parts, options_record);
  const auto place = placement_of(in, parts);
  if (!shape || !options_at || !place || shape->instance() != plain_wordart_shape) return std::nullopt;
  Options options = read_options(in, *options_at);
  if (!options.complex_whole || !options.complex.count(text_option)) return std::nullopt;
  // The "WordArt" flag; Publisher sets it on every WordArt shape.
  if (!flag(options, text_flags_option, 14, false)) return std::nullopt;
  if (const Record* tertiary = first_of(parts, tertiary_options_record)) {
    // Line and fill choices may sit in the second table; the first one's win.
    Options more = read_options(in, *tertiary);
    for (const auto& [number, v] : more.values) options.values.emplace(number, v);
  }

  WordArt art;
  art.shape = id;
  const auto text = utf16_text(in, options.complex.at(text_option));
  if (!text || text->find_first_not_of(" \n") == std::string::npos) return std::nullopt;
  art.text = *text;
  if (options.complex.count(font_option)) art.font = utf16_text(in, options.complex.at(font_option)).value_or("");
  art.frame = place->frame;
  art.rotation_degrees = place->rotation_degrees;
  art.bold = flag(options, text_flags_option, 5, false);
  art.italic = flag(options, text_flags_option, 4, false);
  art.underline = flag(options, text_flags_option, 3, false);
  switch (value(options, align_option).value_or(1)) {
    case 2: art.align = WordArt::Align::left; break;
    case 3: art.align = WordArt::Align::right; break;
    default: art.align = WordArt::Align::centre; break;
  }
  // Unset, a shape is filled white and outlined in black three quarters of a point wide.
  if (flag(options, fill_flags_option, 4, true)) {
    art.fill = palette_colour(value(options, fill_colour_option).value_or(0xffffff), palette);
  }
  if (flag(options, line_flags_option, 3, true)) {
    art.line = palette_colour(value(options, line_colour_option).value_or(0), palette);
    art.line_width = std::clamp(value(options, line_width_option).value_or(9525) / emus_per_point, 0.0, 100.0);
  }
  // Ankara's title glows 18 points out in its palette's light blue at 0.4, as Publisher's PDF
  // shows it; a glow wider than this is damage.
  constexpr double widest_glow = 200;
  const double glow_radius = static_cast<int32_t>(value(options, glow_radius_option).value_or(0)) / emus_per_point;
  if (flag(options, glow_flags_option, 0, false) && glow_radius > 0) {
    art.glow = WordArt::Glow{palette_colour(value(options, glow_colour_option).value_or(0), palette),
                             std::clamp(value(options, glow_opacity_option).value_or(65536) / 65536.0, 0.0, 1.0),
                             std::min(glow_radius, widest_glow)};
  }
  return art;
}

// Whether a shape is filled white because its fill colour is the default: it says it is
// filled, solidly, names no colour and no picture. Lines, pictures, text boxes and WordArt
// are left as libmspub draws them.
bool filled_white_by_default(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* shape = first_of(parts, shape_record);
  const Record* options_at = first_of(parts, options_record);
  if (!shape || !options_at) return false;
  switch (shape->instance()) {
    case line_shape:
    case straight_connector_shape:
    case picture_frame_shape:
    case plain_wordart_shape:
    case text_box_shape:
      return false;
    default:
      break;
  }
  const Options options = read_options(in, *options_at);
  // Said outright: a shape whose options leave the flag unset is left as it is drawn.
  if (!flag(options, fill_flags_option, 4, false)) return false;
  return value(options, fill_type_option).value_or(0) == 0 && !value(options, fill_colour_option) &&
         !value(options, fill_picture_option);
}

// The width of a shape's line when the line is on, said outright, and names no colour: the
// line is black, as Publisher draws it. Nothing for a shape whose geometry says it has no
// line, and for WordArt, whose letters' outline is read with it.
std::optional<double> black_line_by_default(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* shape = first_of(parts, shape_record);
  const Record* options_at = first_of(parts, options_record);
  if (!shape || !options_at || shape->instance() == plain_wordart_shape) return std::nullopt;
  const Options options = read_options(in, *options_at);
  if (!flag(options, line_flags_option, 3, false) || value(options, line_colour_option)) return std::nullopt;
  if (!flag(options, geometry_flags_option, 3, true)) return std::nullopt;
  // Unset, the width is Publisher's default, three quarters of a point.
  return std::clamp(value(options, line_width_option).value_or(9525) / emus_per_point, 0.0, 1000.0);
}

// A picture's crop: a fraction of its size off each side, in 16.16 fixed point. A crop that
// leaves nothing of the picture, or shrinks it past a sixteenth of its frame, is no crop.
std::optional<PictureCrop> crop_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* options_at = first_of(parts, options_record);
  if (!options_at) return std::nullopt;
  const Options options = read_options(in, *options_at);
  const auto fraction = [&](uint16_t id) { return static_cast<int32_t>(value(options, id).value_or(0)) / 65536.0; };
  const PictureCrop crop{fraction(crop_left_option), fraction(crop_top_option), fraction(crop_right_option),
                         fraction(crop_bottom_option)};
  if (crop == PictureCrop{}) return std::nullopt;
  const double width_left = 1 - crop.left - crop.right;
  const double height_left = 1 - crop.top - crop.bottom;
  constexpr double least = 0.001;
  constexpr double most = 16;
  if (!(width_left > least && width_left < most && height_left > least && height_left < most)) return std::nullopt;
  return crop;
}

// How far wrapping text keeps from a shape, where its options say: the sides they leave out
// take Office's defaults (an eighth of an inch left and right, nothing above and below).
std::optional<WrapDistances> wrap_distances_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* options_at = first_of(parts, options_record);
  if (!options_at) return std::nullopt;
  const Options options = read_options(in, *options_at);
  constexpr double defaults[] = {114300, 0, 114300, 0};
  // Wider distances than a page are damaged ones.
  constexpr double widest = 1728;
  double sides[4];
  bool said = false;
  for (uint16_t k = 0; k < 4; ++k) {
    const std::optional<uint32_t> given = value(options, static_cast<uint16_t>(wrap_left_option + k));
    said = said || given.has_value();
    sides[k] = std::min(static_cast<int32_t>(given.value_or(static_cast<uint32_t>(defaults[k]))) / emus_per_point, widest);
    sides[k] = std::max(sides[k], 0.0);
  }
  if (!said) return std::nullopt;
  return WrapDistances{sides[0], sides[1], sides[2], sides[3]};
}

// How much a texture's tiles are scaled from the size its picture says it is, across and
// down, in 16.16 fixed point in the second options table; unset, 1. GrafDaniel's page
// texture of 492 x 246 pixels at 72 to the inch repeats every 246 x 123 points in the PDF
// Publisher made of it, and says 0.5 and 0.5.
std::optional<TileScale> texture_scale_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* tertiary = first_of(parts, tertiary_options_record);
  if (!tertiary) return std::nullopt;
  const Options options = read_options(in, *tertiary);
  const auto x = value(options, texture_scale_x_option);
  const auto y = value(options, texture_scale_y_option);
  if (!x && !y) return std::nullopt;
  // Beyond these a tile is a speck or larger than any page: damage, not a scale.
  constexpr double least = 0.01;
  constexpr double most = 100;
  const auto scale = [&](std::optional<uint32_t> fixed) {
    const double factor = fixed ? static_cast<int32_t>(*fixed) / 65536.0 : 1.0;
    return factor >= least && factor <= most ? factor : 1.0;
  };
  const TileScale found{scale(x), scale(y)};
  if (found == TileScale{}) return std::nullopt;
  return found;
}

// A line's arrowheads at its start and its end; nothing for a line with none. A kind or a
// size Publisher does not number is none, or medium.
std::optional<std::pair<Arrowhead, Arrowhead>> arrowheads_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* options_at = first_of(parts, options_record);
  if (!options_at) return std::nullopt;
  const Options options = read_options(in, *options_at);
  const auto arrow = [&](uint16_t kind_id, uint16_t width_id, uint16_t length_id) {
    Arrowhead head;
    const uint32_t kind = value(options, kind_id).value_or(0);
    if (kind > static_cast<uint32_t>(Arrowhead::Kind::open)) return head;
    head.kind = static_cast<Arrowhead::Kind>(kind);
    const auto size = [&](uint16_t id) {
      const uint32_t given = value(options, id).value_or(1);
      return given <= 2 ? static_cast<int>(given) : 1;
    };
    head.width = size(width_id);
    head.length = size(length_id);
    return head;
  };
  const Arrowhead start = arrow(start_arrow_option, start_arrow_option + 2, start_arrow_option + 3);
  const Arrowhead end = arrow(start_arrow_option + 1, start_arrow_option + 4, start_arrow_option + 5);
  if (start.kind == Arrowhead::Kind::none && end.kind == Arrowhead::Kind::none) return std::nullopt;
  return std::pair{start, end};
}

// A shape's fill options, where it is shaded along a line.
std::optional<ShadedFillOptions> shaded_fill_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* options_at = first_of(parts, options_record);
  if (!options_at) return std::nullopt;
  const Options options = read_options(in, *options_at);
  if (!is_linear_shading(value(options, fill_type_option).value_or(0))) return std::nullopt;
  ShadedFillOptions fill;
  for (const auto& [number, v] : options.values) {
    if (number >= fill_type_option && number <= fill_flags_option && number != shade_list_option) fill.values[number] = v;
  }
  if (const auto list = options.complex.find(shade_list_option); list != options.complex.end()) {
    const auto [offset, length] = list->second;
    fill.shades.assign(in.bytes().begin() + static_cast<std::ptrdiff_t>(offset),
                       in.bytes().begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  return fill;
}

// A picture's opacity, a fraction of 65536 in the second options table; nothing where it is
// whole (or says more than whole, which is damage).
std::optional<double> picture_opacity_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* tertiary = first_of(parts, tertiary_options_record);
  if (!tertiary) return std::nullopt;
  const auto fraction = value(read_options(in, *tertiary), picture_opacity_option);
  if (!fraction || *fraction >= 65536) return std::nullopt;
  return *fraction / 65536.0;
}

// The shape id libmspub files a shape container under, and whether it is a group's own shape.
std::optional<uint32_t> shape_id(const ByteReader& in, const std::vector<Record>& parts, bool& leads_group) {
  const Record* shape = first_of(parts, shape_record);
  leads_group = shape && shape->length >= 8 && (in.dword(shape->body + 4) & group_flag);
  const Record* data = first_of(parts, client_data);
  if (!data) return std::nullopt;
  const auto values = field_values(in, *data);
  const auto found = values.find(shape_id_field);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

// The link a shape's options hold, where it leads somewhere a PDF can: a target of its own.
std::optional<std::string> link_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* options_at = first_of(parts, options_record);
  if (!options_at) return std::nullopt;
  const Options options = read_options(in, *options_at);
  const auto data = options.complex.find(hyperlink_option);
  if (data == options.complex.end()) return std::nullopt;
  const auto link = read_hyperlink_object(in, data->second.first, data->second.second);
  if (!link || link->uri().empty()) return std::nullopt;
  return link->uri();
}

std::optional<std::string> description_of(const ByteReader& in, const std::vector<Record>& parts) {
  const Record* options_at = first_of(parts, options_record);
  if (!options_at) return std::nullopt;
  const Options options = read_options(in, *options_at);
  const auto data = options.complex.find(description_option);
  if (data == options.complex.end()) return std::nullopt;
  auto text = utf16_text(in, data->second);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// A rectangle of four 32-bit corners (left, top, right, bottom) at `offset`.
std::optional<std::array<double, 4>> corners_at(const ByteReader& in, const Record& record) {
  if (record.length < 16) return std::nullopt;
  std::array<double, 4> corners{};
  for (std::size_t i = 0; i < 4; ++i) corners[i] = in.signed_dword(record.body + 4 * i);
  if (!(corners[2] > corners[0] && corners[3] > corners[1])) return std::nullopt;
  return corners;
}

// How a group places its members: its own rectangle in the members' units, and its frame on
// the page.
struct GroupPlacement {
  std::array<double, 4> inner{};
  Box frame;
  uint32_t top_level = 0;
  // Where a member anchored at `corners` lies, in points from the page's centre.
  Box place(const std::array<double, 4>& corners) const {
    const double sx = frame.width / (inner[2] - inner[0]);
    const double sy = frame.height / (inner[3] - inner[1]);
    return Box{frame.x + (corners[0] - inner[0]) * sx, frame.y + (corners[1] - inner[1]) * sy,
               (corners[2] - corners[0]) * sx, (corners[3] - corners[1]) * sy};
  }
};

// The links of a group's members, at any depth, each placed through every group it lies in.
void read_group_links(const ByteReader& in, const Record& group, int depth, const GroupPlacement& placement,
                      EscherShapes& out) {
  if (depth > max_nesting) return;
  for (const Record& child : records(in, group.body, group.body + group.length)) {
    if (child.type != shape_container && child.type != group_container) continue;
    const bool is_group = child.type == group_container;
    // A group's first shape is its own: it says how the group places its members.
    const Record& shape = child;
    std::vector<Record> parts;
    if (is_group) {
      const auto members = records(in, child.body, child.body + child.length);
      const auto leading = std::find_if(members.begin(), members.end(), [](const Record& r) { return r.type == shape_container; });
      if (leading == members.end()) continue;
      parts = records(in, leading->body, leading->body + leading->length);
    } else {
      parts = records(in, shape.body, shape.body + shape.length);
    }
    const Record* anchor = first_of(parts, child_anchor);
    const auto corners = anchor ? corners_at(in, *anchor) : std::nullopt;
    if (is_group) {
      const Record* frame = first_of(parts, group_frame);
      const auto own = frame ? corners_at(in, *frame) : std::nullopt;
      if (corners && own) read_group_links(in, child, depth + 1, {*own, placement.place(*corners), placement.top_level}, out);
      continue;
    }
    bool leads = false;
    const auto id = shape_id(in, parts, leads);
    if (!id || leads || !corners) continue;
    if (auto uri = link_of(in, parts)) out.links.push_back({*id, placement.top_level, placement.place(*corners), std::move(*uri)});
  }
}

void read_group(const ByteReader& in, const Record& group, int depth, bool top, const std::vector<Rgb>& palette,
                EscherShapes& out) {
  if (depth > max_nesting) return;
  for (const Record& child : records(in, group.body, group.body + group.length)) {
    if (child.type == group_container) {
      // A group is one object of its page, filed under the id of its own leading shape.
      if (top) {
        for (const Record& member : records(in, child.body, child.body + child.length)) {
          if (member.type != shape_container) continue;
          bool leads = false;
          const auto parts = records(in, member.body, member.body + member.length);
          if (const auto id = shape_id(in, parts, leads); id && leads) {
            out.top_level.push_back(*id);
            const auto place = placement_of(in, parts);
            if (place) out.frames[*id] = place->frame;
            const Record* frame = first_of(parts, group_frame);
            const auto inner = frame ? corners_at(in, *frame) : std::nullopt;
            if (place && inner) read_group_links(in, child, 0, {*inner, place->frame, *id}, out);
          }
          break;
        }
      }
      read_group(in, child, depth + 1, false, palette, out);
    } else if (child.type == shape_container) {
      bool leads = false;
      const auto parts = records(in, child.body, child.body + child.length);
      const auto id = shape_id(in, parts, leads);
      if (!id || leads) continue;
      const Record* kind = first_of(parts, shape_record);
      const bool is_wordart = kind && kind->instance() >= plain_wordart_shape && kind->instance() <= last_wordart_shape;
      // WordArt inside a group is placed by its group's frame; left as libmspub leaves it.
      if (!top) {
        if (is_wordart) ++out.wordart_not_drawn;
        continue;
      }
      if (is_wordart && kind->instance() != plain_wordart_shape) ++out.wordart_not_drawn;
      out.top_level.push_back(*id);
      if (const Record* shape = first_of(parts, shape_record)) out.types[*id] = shape->instance();
      if (const auto place = placement_of(in, parts)) {
        out.frames[*id] = place->frame;
        if (place->rotation_degrees != 0) out.rotations[*id] = place->rotation_degrees;
      }
      if (auto art = wordart_of(in, parts, *id, palette)) out.wordart.push_back(std::move(*art));
      if (filled_white_by_default(in, parts)) out.filled_white_by_default.insert(*id);
      if (const auto width = black_line_by_default(in, parts)) out.black_line_by_default[*id] = *width;
      if (const auto crop = crop_of(in, parts)) out.crops[*id] = *crop;
      if (const auto distances = wrap_distances_of(in, parts)) out.wrap_distances[*id] = *distances;
      if (auto description = description_of(in, parts)) out.descriptions[*id] = std::move(*description);
      if (auto uri = link_of(in, parts); uri && out.frames.count(*id)) {
        out.links.push_back({*id, *id, out.frames.at(*id), std::move(*uri)});
      }
      if (const auto scale = texture_scale_of(in, parts)) out.texture_scales[*id] = *scale;
      if (const auto heads = arrowheads_of(in, parts)) out.arrowheads[*id] = *heads;
      if (const auto opacity = picture_opacity_of(in, parts)) out.picture_opacities[*id] = *opacity;
      if (auto fill = shaded_fill_of(in, parts)) out.shaded_fills[*id] = std::move(*fill);
      if (const Record* options_at = first_of(parts, options_record)) {
        const auto transparent = value(read_options(in, *options_at), transparent_colour_option);
        // The top byte says how the colour is given: 0 a colour, 8 an entry of the palette.
        if (transparent && (*transparent >> 24 == 0 || *transparent >> 24 == 0x08)) out.transparent_colours[*id] = *transparent;
      }
    }
  }
}

// ---- The Contents stream -----------------------------------------------------------------

// libmspub never hands over the pages it files under these ids.
bool is_dummy_page(uint32_t id) { return id == 0x10d || id == 0x110 || id == 0x113 || id == 0x117; }

// A page chunk's blocks naming the shape that fills it as its background and the master
// page it applies, as libmspub reads them.
constexpr uint8_t page_background_block = 0xa;
constexpr uint8_t applied_master_block = 0xd;

}  // namespace

EscherShapes read_escher_shapes(const std::vector<unsigned char>& escher, const std::vector<Rgb>& palette) {
  const ByteReader in(escher);
  EscherShapes out;
  for (const Record& drawing : records(in, 0, in.size())) {
    if (drawing.type != drawing_container) continue;
    for (const Record& group : records(in, drawing.body, drawing.body + drawing.length)) {
      if (group.type == group_container) read_group(in, group, 0, true, palette, out);
    }
  }
  return out;
}

PagesOfShapes pages_of_shapes(const std::vector<unsigned char>& contents, const std::vector<uint32_t>& top_level_shapes) {
  const ByteReader in(contents);
  std::map<uint32_t, DirectoryChunk> chunks = read_contents_directory(in);
  const auto document = std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.second.type == directory_document_chunk; });
  if (document == chunks.end()) return {};

  // The pages in the document's order.
  const auto document_blocks = chunk_blocks(in, document->second.offset);
  if (!document_blocks) return {};
  std::vector<uint32_t> order;
  for (const Block& block : *document_blocks) {
    if (block.id != 0x2 || !block.nested) continue;
    for (const Block& entry : blocks(in, block.data + 4, block.end)) {
      if (entry.id == 0) order.push_back(entry.value);
    }
  }

  // Each page's own shapes, and which pages are masters.
  std::map<uint32_t, uint32_t> page_of_shape;
  std::set<uint32_t> pages;
  std::set<uint32_t> masters;
  std::map<uint32_t, uint32_t> background_of_page;
  std::map<uint32_t, uint32_t> master_of_page;
  for (const auto& [id, chunk] : chunks) {
    if (chunk.type != directory_page_chunk || is_dummy_page(id)) continue;
    const auto page_blocks = chunk_blocks(in, chunk.offset);
    if (!page_blocks) continue;
    pages.insert(id);
    for (const Block& block : *page_blocks) {
      if (block.id == 0x2 && block.nested) {
        for (const Block& entry : blocks(in, block.data + 4, block.end)) {
          if (entry.type == shape_id_block) page_of_shape[entry.value] = id;
        }
      }
      if (block.id == page_background_block && !block.nested) background_of_page[id] = block.value;
      if (block.id == applied_master_block && !block.nested) master_of_page[id] = block.value;
      if (block.id == 0xe && block.type == string_block) {
        for (std::size_t byte = block.data + 4; byte < block.end; ++byte) {
          if (in.byte(byte) != 0) masters.insert(id);
        }
      }
    }
  }
  if (order.empty()) order.assign(pages.begin(), pages.end());

  // libmspub hands over, in that order, the pages that are not masters and hold a shape.
  std::set<uint32_t> holding;
  for (const uint32_t shape : top_level_shapes) {
    if (const auto found = page_of_shape.find(shape); found != page_of_shape.end()) holding.insert(found->second);
  }
  PagesOfShapes out;
  for (const uint32_t page : order) {
    if (!pages.count(page) || masters.count(page)) continue;
    out.page_numbers.emplace(page, static_cast<int>(out.page_numbers.size()) + 1);
    if (holding.count(page)) out.handed_over.push_back(page);
  }
  // libmspub fills a page with its master's background, then with its own.
  for (const uint32_t page : out.handed_over) {
    std::vector<uint32_t> sources;
    const auto master = master_of_page.find(page);
    if (master != master_of_page.end() && masters.count(master->second)) sources.push_back(master->second);
    sources.push_back(page);
    for (const uint32_t source : sources) {
      const auto background = background_of_page.find(source);
      if (background != background_of_page.end()) out.backgrounds[page].push_back(background->second);
    }
  }
  const std::set<uint32_t> handed_over(out.handed_over.begin(), out.handed_over.end());
  for (const uint32_t shape : top_level_shapes) {
    const auto page = page_of_shape.find(shape);
    if (page != page_of_shape.end() && handed_over.count(page->second)) out.page_of_shape.emplace(shape, page->second);
  }
  return out;
}

std::map<uint32_t, std::vector<WordArt>> place_wordart(EscherShapes shapes, const std::map<uint32_t, uint32_t>& page_of_shape) {
  std::map<uint32_t, std::vector<WordArt>> by_page;
  for (WordArt& art : shapes.wordart) {
    const auto page = page_of_shape.find(art.shape);
    if (page != page_of_shape.end()) by_page[page->second].push_back(std::move(art));
  }
  return by_page;
}

EscherPages read_escher_pages(librevenge::RVNGInputStream& document, const std::vector<unsigned char>& contents) {
  if (!document.isStructured()) return {};
  const auto escher = read_whole_stream(document, "Escher/EscherStm");
  if (!escher) return {};
  EscherShapes shapes = read_escher_shapes(*escher);
  PagesOfShapes placed = pages_of_shapes(contents, shapes.top_level);
  std::set<uint32_t> wordart;
  for (const WordArt& art : shapes.wordart) wordart.insert(art.shape);
  // Most documents name no transparent colour: their palette is not read for it.
  const std::vector<Rgb> colours =
      shapes.transparent_colours.empty() && shapes.shaded_fills.empty() ? std::vector<Rgb>{} : palette(contents);
  const auto facts_of = [&](uint32_t shape) {
    TopLevelShape top;
    top.shape = shape;
    top.wordart = wordart.count(shape) > 0;
    top.filled_white_by_default = shapes.filled_white_by_default.count(shape) > 0;
    if (const auto line = shapes.black_line_by_default.find(shape); line != shapes.black_line_by_default.end()) {
      top.black_line_by_default = line->second;
    }
    if (const auto crop = shapes.crops.find(shape); crop != shapes.crops.end()) top.crop = crop->second;
    if (const auto wrap = shapes.wrap_distances.find(shape); wrap != shapes.wrap_distances.end()) {
      top.wrap_distances = wrap->second;
    }
    if (const auto transparent = shapes.transparent_colours.find(shape); transparent != shapes.transparent_colours.end()) {
      const uint32_t named = transparent->second;
      if (named >> 24 == 0 || (named & 0xffffff) < colours.size()) top.transparent_colour = palette_colour(named, colours);
    }
    if (const auto heads = shapes.arrowheads.find(shape); heads != shapes.arrowheads.end()) top.arrowheads = heads->second;
    if (const auto fill = shapes.shaded_fills.find(shape); fill != shapes.shaded_fills.end()) {
      top.gradient = shaded_fill(fill->second, colours);
    }
    if (const auto opacity = shapes.picture_opacities.find(shape); opacity != shapes.picture_opacities.end()) {
      top.picture_opacity = opacity->second;
    }
    if (const auto scale = shapes.texture_scales.find(shape); scale != shapes.texture_scales.end()) {
      top.texture_scale = scale->second;
    }
    if (const auto turn = shapes.rotations.find(shape); turn != shapes.rotations.end()) top.rotation_degrees = turn->second;
    if (const auto type = shapes.types.find(shape); type != shapes.types.end()) top.shape_type = type->second;
    if (const auto text = shapes.descriptions.find(shape); text != shapes.descriptions.end()) top.description = text->second;
    return top;
  };
  EscherPages pages;
  for (const uint32_t shape : shapes.top_level) {
    const auto page = placed.page_of_shape.find(shape);
    const auto frame = shapes.frames.find(shape);
    if (page == placed.page_of_shape.end() || frame == shapes.frames.end()) continue;
    TopLevelShape top = facts_of(shape);
    top.frame = frame->second;
    pages.shapes[page->second].push_back(top);
  }
  for (const auto& [page, backgrounds] : placed.backgrounds) {
    for (const uint32_t shape : backgrounds) pages.backgrounds[page].push_back(facts_of(shape));
  }
  for (ShapeLink& link : shapes.links) {
    const auto page = placed.page_of_shape.find(link.top_level);
    if (page != placed.page_of_shape.end()) pages.links[page->second].push_back(std::move(link));
  }
  pages.handed_over = std::move(placed.handed_over);
  pages.wordart_not_drawn = shapes.wordart_not_drawn;
  pages.page_numbers = std::move(placed.page_numbers);
  // Most documents hold no WordArt: their palette is not read for it.
  if (shapes.wordart.empty()) return pages;
  pages.wordart = place_wordart(read_escher_shapes(*escher, palette(contents)), placed.page_of_shape);
  return pages;
}

}  // namespace pubserver
