/*
 * Replays a metafile's records as cairo paths, text and images, so that the drawing stays vector
 * art and lands where the libwmf bitmap would. A Player walks the records in order; they change
 * its device state, object table and viewport, or draw with what earlier records set up.
 * Coordinates go from logical units to libwmf's device space and from there to the frame. A record
 * that cannot be reproduced faithfully makes the whole play fail, so the entry function plays once
 * on a scratch surface before it touches the caller's context.
 */
#include "wmf_player.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/unicode.h"
#include "render/layout/font_substitution.h"
#include "render/layout/text_layout.h"
#include "wmf_dib.h"
#include "wmf_picture.h"
#include "wmf_records.h"

namespace pubserver {

namespace {

constexpr double pi = 3.14159265358979323846;

// More object table entries than this is not a drawing but a damaged or hostile file.
constexpr std::size_t max_object_slots = 4096;
// Bounds the nesting of SaveDC, since each level holds a full copy of the device state and a cairo
// save.
constexpr std::size_t max_saved_states = 256;

// Record functions.
enum : uint16_t {
  set_bk_colour = 0x0201,
  set_bk_mode = 0x0102,
  set_map_mode = 0x0103,
  set_rop2 = 0x0104,
  set_relabs = 0x0105,
  set_poly_fill_mode = 0x0106,
  set_stretch_blt_mode = 0x0107,
  set_text_char_extra = 0x0108,
  set_text_colour = 0x0209,
  set_text_justification = 0x020a,
  set_window_org = 0x020b,
  set_window_ext = 0x020c,
  set_viewport_org = 0x020d,
  set_viewport_ext = 0x020e,
  offset_window_org = 0x020f,
  offset_viewport_org = 0x0211,
  scale_window_ext = 0x0410,
  scale_viewport_ext = 0x0412,
  set_text_align = 0x012e,
  set_mapper_flags = 0x0231,
  save_dc = 0x001e,
  restore_dc = 0x0127,
  realize_palette = 0x0035,
  select_palette = 0x0234,
  create_palette = 0x00f7,
  create_pen = 0x02fa,
  create_brush = 0x02fc,
  create_font = 0x02fb,
  create_pattern_brush = 0x01f9,
  create_dib_pattern_brush = 0x0142,
  create_region = 0x06ff,
  select_object = 0x012d,
  delete_object = 0x01f0,
  move_to = 0x0214,
  line_to = 0x0213,
  polyline = 0x0325,
  polygon = 0x0324,
  poly_polygon = 0x0538,
  rectangle = 0x041b,
  round_rect = 0x061c,
  ellipse = 0x0418,
  arc = 0x0817,
  chord = 0x0830,
  pie = 0x081a,
  exclude_clip_rect = 0x0415,
  intersect_clip_rect = 0x0416,
  text_out = 0x0521,
  ext_text_out = 0x0a32,
  stretch_dib = 0x0f43,
  dib_stretch_blt = 0x0b41,
  dib_bit_blt = 0x0940,
  escape = 0x0626,
};

// The one raster operation bitmap() accepts; others combine source, brush and destination in ways
// this player does not reproduce.
constexpr uint32_t source_copy = 0x00cc0020;
// Drawing under another mix mode is refused at the drawing record, not when the mode is set, so a
// file may switch modes and back without harm.
constexpr int copy_pen = 13;
constexpr int opaque_background = 2;
constexpr int winding_fill = 2;

// Channels run from 0 to 1, the range cairo takes.
struct Colour {
  double red = 0, green = 0, blue = 0;
};

struct Pen {
  int style = 0;  // 0 solid ... 5 null, with the end cap and join in the high bits
  int width = 0;  // logical units; 0 is one device pixel
  Colour colour;
};

// An unsupported brush can still be created and selected. It fails the play only when a shape is
// filled with it, so a file that never uses it is still drawn.
struct Brush {
  enum class Kind { solid, null, unsupported };
  Kind kind = Kind::solid;
  Colour colour{1, 1, 1};
};

struct Font {
  // The sign carries meaning: negative is the height of the em, positive that of the whole
  // character cell, and text() refuses zero.
  int height = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  int charset = 0;
  std::string face;
};

// A slot of the metafile's object table. The kind tells which one of the three members holds
// anything; palettes and regions are kept as other, merely to occupy their slot.
struct GdiObject {
  enum class Kind { empty, pen, brush, font, other };
  Kind kind = Kind::empty;
  Pen pen;
  Brush brush;
  Font font;
};

// What SaveDC keeps. The mapping fields mirror libwmf's own device context, so that the
// drawing lands where libwmf's bounds (and so the bitmap path) put it.
struct DeviceState {
  // With the default viewport of 1024 units these extents give one device unit per logical unit if
  // a scaled mapping mode is chosen before any extent is set.
  double window_x = 0, window_y = 0, window_width = 1024, window_height = 1024;
  double pixel_width = 1, pixel_height = 1;
  int map_mode = 1;
  Pen pen;
  Brush brush;
  // Empty until a font is selected, and text() fails while it is.
  std::optional<Font> font;
  Colour text_colour;
  Colour bk_colour{1, 1, 1};
  int bk_mode = opaque_background;
  int text_align = 0;
  int fill_mode = 1;
  int rop2 = copy_pen;
};

constexpr int mm_text = 1, mm_isotropic = 7, mm_anisotropic = 8;
constexpr int mm_dpi = 0x7fff;  // libwmf's mode for placeable metafiles' own units

struct Point {
  double x = 0, y = 0;
};

// Windows-1252, the ANSI code page, for bytes 0x80 to 0x9f; the rest map to themselves.
constexpr uint16_t cp1252_high[32] = {0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                      0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd,
                                      0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                      0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178};

struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FontDescriptionRelease {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct AttributesRelease {
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
struct MetricsRelease {
  void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};

// Holds references to the file and the context without owning them, so both must outlive it. One
// instance is good for one play, because the records leave their changes behind in its state.
class Player {
 public:
  Player(const WmfFile& file, cairo_t* cr, const WmfDeviceBounds& bounds, double frame_width, double frame_height,
         int bitmap_width)
      : file_(file), cr_(cr), bounds_(bounds) {
    // Turns libwmf device units into frame units. Bounds 400 wide shown in a frame 200 wide give a
    // scale of 0.5. The two axes are independent, so a picture may be stretched.
    scale_x_ = frame_width / (bounds.right - bounds.left);
    scale_y_ = frame_height / (bounds.bottom - bounds.top);
    // The width of one pixel of the equivalent bitmap, in frame units: 300 units across 600 pixels
    // give 0.5. Pens are not drawn thinner than this, which also gives width 0 a visible line.
    thinnest_ = frame_width / bitmap_width;
    // Has to follow the initialisation of file_, whose units per inch it reads. A placeable file
    // without usable units sets failed_ here, and play() reports it.
    set_mapping_mode(file.placeable ? mm_dpi : mm_text);
  }

  bool play() {
    if (failed_ || file_.object_slots > max_object_slots || !std::isfinite(scale_x_) || !std::isfinite(scale_y_)) {
      return false;
    }
    // The table has a fixed number of slots from the start, because records refer to objects by
    // slot number.
    objects_.resize(file_.object_slots);
    for (const WmfRecord& record : file_.records) {
      // The mapping helpers return numbers and cannot report failure themselves, so they set
      // failed_, which is looked at after each record.
      if (!play(record) || failed_) return false;
    }
    return true;
  }

 private:
  // Applies one record. False means that the record is malformed or asks for something this player
  // does not reproduce, and ends the play.
  bool play(const WmfRecord& r);

  // --- mapping, as libwmf maps logical units to its device space ---
  void set_mapping_mode(int mode) {
    DeviceState& dc = dc_;
    switch (mode) {
      case mm_text: dc.pixel_width = dc.pixel_height = 1; break;
      // The fixed modes are stated in points, 72 to the inch. A tenth of a millimetre is 72 * 0.1
      // / 25.4, about 0.283.
      case 2: dc.pixel_width = dc.pixel_height = 72 * 0.1 / 25.4; break;
      case 3: dc.pixel_width = dc.pixel_height = 72 * 0.01 / 25.4; break;
      case 4: dc.pixel_width = dc.pixel_height = 72 * 0.01; break;
      case 5: dc.pixel_width = dc.pixel_height = 72 * 0.001; break;
      case 6: dc.pixel_width = dc.pixel_height = 0.05; break;
      case mm_isotropic:
      case mm_anisotropic:
        // The mode is stored before the two calls because they choose their formula by it; here
        // they are called to work out and store the pixel sizes.
        dc.map_mode = mode;
        pixel_width();
        pixel_height();
        break;
      default:
        // Modes not listed above fall back on a placeable file's own units: at 1440 units per inch
        // a unit is 72 / 1440 = 0.05. Other files have no such unit, and the play fails.
        if (!file_.placeable || file_.units_per_inch == 0) {
          failed_ = true;
          return;
        }
        dc.pixel_width = dc.pixel_height = 72.0 / file_.units_per_inch;
        mode = mm_dpi;
        break;
    }
    dc.map_mode = mode;
  }
  // Device units per logical unit, signed. In the two scaled modes it is viewport over window, so
  // 1024 over 2000 gives 0.512, and the result is also stored in the device state. In the fixed
  // modes the stored size stays positive and the window extent lends just its sign.
  double pixel_width() {
    if (dc_.map_mode == mm_isotropic || dc_.map_mode == mm_anisotropic) {
      if (dc_.window_width == 0 || viewport_width_ == 0) {
        // A zero extent cannot be scaled by. The 1 returned is a harmless number to finish the
        // record with before failed_ stops the play.
        failed_ = true;
        return 1;
      }
      dc_.pixel_width = viewport_width_ / dc_.window_width;
      return dc_.pixel_width;
    }
    return dc_.window_width < 0 ? -dc_.pixel_width : dc_.pixel_width;
  }
  double pixel_height() {
    if (dc_.map_mode == mm_isotropic || dc_.map_mode == mm_anisotropic) {
      if (dc_.window_height == 0 || viewport_height_ == 0) {
        failed_ = true;
        return 1;
      }
      dc_.pixel_height = viewport_height_ / dc_.window_height;
      return dc_.pixel_height;
    }
    return dc_.window_height < 0 ? -dc_.pixel_height : dc_.pixel_height;
  }
  // Logical to frame coordinates. With a window origin of 100, a pixel width of 0.5, no viewport
  // offset, bounds starting at 20 and a scale of 2, x = 300 becomes 100 in device space and (100 -
  // 20) * 2 = 160 in the frame.
  Point to_frame(double x, double y) {
    const double device_x = (x - dc_.window_x) * pixel_width() - viewport_x_;
    const double device_y = (y - dc_.window_y) * pixel_height() - viewport_y_;
    return {(device_x - bounds_.left) * scale_x_, (device_y - bounds_.top) * scale_y_};
  }
  // The two indexes are given separately because records differ in order: polygon points store x
  // first, most others y first. The caller checks that the words exist.
  Point point(const WmfRecord& r, std::size_t x_index, std::size_t y_index) {
    return to_frame(r.signed_word(x_index), r.signed_word(y_index));
  }
  // For sizes instead of positions: origins play no part, and the sign is dropped so that a
  // mirrored mapping still gives usable pen widths and text sizes.
  double length_x(double logical) { return std::fabs(logical * pixel_width() * scale_x_); }
  double length_y(double logical) { return std::fabs(logical * pixel_height() * scale_y_); }
  // Arcs run counter-clockwise as the device shows them; a mapping that mirrors the
  // drawing would need Windows' own rule for which way they then run.
  bool mirrored() { return pixel_width() * scale_x_ < 0 || pixel_height() * scale_y_ < 0; }

  // --- objects ---
  bool add_object(GdiObject object) {
    for (GdiObject& slot : objects_) {
      if (slot.kind == GdiObject::Kind::empty) {
        slot = std::move(object);
        return true;
      }
    }
    return false;
  }
  // The red channel is in the lowest byte: 0x000000ff is pure red.
  std::optional<Colour> colour(uint32_t colour_ref) const {
    // Palette indices need the palette the metafile realises: not followed here.
    if ((colour_ref >> 24) == 1) return std::nullopt;
    return Colour{(colour_ref & 0xff) / 255.0, ((colour_ref >> 8) & 0xff) / 255.0, ((colour_ref >> 16) & 0xff) / 255.0};
  }

  // --- drawing ---
  bool fill_and_stroke(bool fill) {
    if (dc_.rop2 != copy_pen) return false;
    if (fill && dc_.brush.kind != Brush::Kind::null) {
      if (dc_.brush.kind == Brush::Kind::unsupported) return false;
      cairo_set_fill_rule(cr_, dc_.fill_mode == winding_fill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_set_source_rgb(cr_, dc_.brush.colour.red, dc_.brush.colour.green, dc_.brush.colour.blue);
      // The path is kept because the stroke still needs it.
      cairo_fill_preserve(cr_);
    }
    stroke();
    cairo_new_path(cr_);
    return true;
  }
  void stroke() {
    const int style = dc_.pen.style & 0xf;
    // A null pen leaves the path unstroked, which is how shapes without an outline are drawn.
    if (style == 5) return;
    // The width follows the horizontal scale alone, even where the picture is stretched unevenly.
    const double width = std::max(length_x(dc_.pen.width), thinnest_);
    cairo_set_source_rgb(cr_, dc_.pen.colour.red, dc_.pen.colour.green, dc_.pen.colour.blue);
    cairo_set_line_width(cr_, width);
    const int cap = dc_.pen.style & 0x0f00;
    const int join = dc_.pen.style & 0xf000;
    cairo_set_line_cap(cr_, cap == 0x100 ? CAIRO_LINE_CAP_SQUARE : cap == 0x200 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, join == 0x1000 ? CAIRO_LINE_JOIN_BEVEL : join == 0x2000 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    // Windows' dash patterns, in units of the pen's width.
    static const std::vector<double> patterns[] = {{}, {6, 2}, {1, 1}, {3, 2, 1, 2}, {3, 1, 1, 1, 1, 1}};
    std::vector<double> dashes = style < 5 ? patterns[style] : std::vector<double>{};
    // A pattern of 6 and 2 with a pen 1 wide becomes a dash of 18 and a gap of 6. Thicker pens
    // lengthen the dashes in proportion.
    for (double& dash : dashes) dash *= 3 * width;
    cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
    cairo_stroke_preserve(cr_);
    // The dash would otherwise stay set in the context for later strokes.
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
  // Adds one run of points as a sub-path without painting it, so that several polygons can be
  // gathered before a single fill. A count of zero adds nothing and still succeeds.
  bool points_path(const WmfRecord& r, std::size_t first, std::size_t count, bool close) {
    if (!r.has(first + 2 * count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      // Points are stored x before y here, unlike the corners and positions in other records.
      const Point p = point(r, first + 2 * i, first + 2 * i + 1);
      if (i == 0) cairo_move_to(cr_, p.x, p.y);
      else cairo_line_to(cr_, p.x, p.y);
    }
    if (close && count > 0) cairo_close_path(cr_);
    return true;
  }
  // Rectangle-shaped records keep the box's corners last, bottom right before top left.
  bool box(const WmfRecord& r, std::size_t first, Point& top_left, Point& bottom_right) {
    if (!r.has(first + 4)) return false;
    const Point a = point(r, first + 3, first + 2);
    const Point b = point(r, first + 1, first);
    // Sorting happens after mapping, since a mirrored axis or a rectangle given backwards can swap
    // the corners. Callers can then count on widths and heights that are not negative.
    top_left = {std::min(a.x, b.x), std::min(a.y, b.y)};
    bottom_right = {std::max(a.x, b.x), std::max(a.y, b.y)};
    return true;
  }
  // Adds a unit circle scaled to the box. The transformation is undone before the caller strokes,
  // so the pen keeps an even width round an ellipse. An empty box adds nothing, which also avoids
  // a zero scale, an error that would stick to the cairo context.
  void ellipse_path(Point top_left, Point bottom_right, double start, double end, bool whole) {
    const double rx = (bottom_right.x - top_left.x) / 2;
    const double ry = (bottom_right.y - top_left.y) / 2;
    if (!(rx > 0) || !(ry > 0)) return;
    cairo_save(cr_);
    cairo_translate(cr_, top_left.x + rx, top_left.y + ry);
    cairo_scale(cr_, rx, ry);
    if (whole) cairo_arc(cr_, 0, 0, 1, 0, 2 * pi);
    else cairo_arc_negative(cr_, 0, 0, 1, start, end);
    cairo_restore(cr_);
  }
  // The words hold the end point, the start point and then the box, each with y before x. Start
  // and end need not lie on the ellipse: they give only the directions in which the arc begins and
  // stops.
  bool arc_record(const WmfRecord& r) {
    Point top_left, bottom_right;
    if (!r.has(8) || !box(r, 4, top_left, bottom_right) || mirrored()) return false;
    const Point start = point(r, 3, 2);
    const Point end = point(r, 1, 0);
    const double cx = (top_left.x + bottom_right.x) / 2, cy = (top_left.y + bottom_right.y) / 2;
    const double rx = (bottom_right.x - top_left.x) / 2, ry = (bottom_right.y - top_left.y) / 2;
    // An empty box draws nothing but does not fail the play.
    if (!(rx > 0) || !(ry > 0)) return true;
    // Dividing by the radii turns the ellipse into a unit circle first, because cairo's angles are
    // measured before the scaling that ellipse_path applies.
    const double from = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
    double to = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
    // The same radial for start and end is the whole ellipse.
    if (to >= from) to -= 2 * pi;
    // Starting at the centre makes cairo draw the first radius to the arc, and closing the path
    // adds the second. The other shapes start a new sub-path so that no line leads to the arc.
    if (r.function == pie) cairo_move_to(cr_, cx, cy);
    else cairo_new_sub_path(cr_);
    ellipse_path(top_left, bottom_right, from, to, false);
    if (r.function != arc) cairo_close_path(cr_);
    return fill_and_stroke(r.function != arc);
  }
  bool text(const WmfRecord& r);
  bool bitmap(const WmfRecord& r);

  const WmfFile& file_;
  cairo_t* cr_;
  WmfDeviceBounds bounds_;
  double scale_x_ = 1, scale_y_ = 1, thinnest_ = 0;
  // The current device state, which SaveDC copies onto saved_ and RestoreDC takes back.
  DeviceState dc_;
  std::vector<DeviceState> saved_;
  std::vector<GdiObject> objects_;
  // libwmf keeps the viewport outside the saved state.
  double viewport_x_ = 0, viewport_y_ = 0, viewport_width_ = 1024, viewport_height_ = 1024;
  // Kept in frame coordinates, mapped when it was set; a later change of the mapping does not move
  // it, nor does RestoreDC.
  Point current_;
  bool failed_ = false;
  // Made at the first text record and reused by the later ones, so pictures without text do not
  // pay for it.
  ContextPtr text_context_;
};

bool Player::play(const WmfRecord& r) {
  switch (r.function) {
    case set_bk_colour:
    case set_text_colour: {
      if (!r.has(2)) return false;
      const std::optional<Colour> c = colour(r.dword(0));
      // Also fails the play for a colour given as a palette index, which would otherwise come out
      // as a wrong colour.
      if (!c) return false;
      (r.function == set_bk_colour ? dc_.bk_colour : dc_.text_colour) = *c;
      return true;
    }
    case set_bk_mode:
      if (!r.has(1)) return false;
      dc_.bk_mode = r.word(0);
      return true;
    case set_map_mode:
      if (!r.has(1)) return false;
      set_mapping_mode(r.word(0));
      return true;
    case set_rop2:
      if (!r.has(1)) return false;
      dc_.rop2 = r.word(0);
      return true;
    case set_poly_fill_mode:
      if (!r.has(1)) return false;
      dc_.fill_mode = r.word(0);
      return true;
    case set_text_align:
      if (!r.has(1)) return false;
      dc_.text_align = r.word(0);
      return true;
    // Accepted without effect. Selecting a palette is harmless by itself, since colours that refer
    // to one are refused where they are read.
    case set_relabs:
    case set_stretch_blt_mode:
    case set_mapper_flags:
    case realize_palette:
    case select_palette:
      return true;
    // Extra spacing is not applied when text is drawn, so a record that asks for any is refused
    // and one that resets it to zero passes.
    case set_text_char_extra:
      return r.has(1) && r.word(0) == 0;
    case set_text_justification:
      return r.has(2) && r.word(0) == 0;
    case set_window_org:
    case set_window_ext:
    case set_viewport_org:
    case set_viewport_ext:
    case offset_window_org:
    case offset_viewport_org: {
      if (!r.has(2)) return false;
      // These records store y before x.
      const double x = r.signed_word(1), y = r.signed_word(0);
      switch (r.function) {
        case set_window_org: dc_.window_x = x, dc_.window_y = y; break;
        case set_window_ext: dc_.window_width = x, dc_.window_height = y; break;
        // The origin is converted with the pixel size stored at this moment, so a later change of
        // scale leaves it where it is.
        case set_viewport_org: viewport_x_ = x * dc_.pixel_width, viewport_y_ = y * dc_.pixel_height; break;
        case set_viewport_ext: viewport_width_ = x, viewport_height_ = y; break;
        case offset_window_org: dc_.window_x += x, dc_.window_y += y; break;
        default: viewport_x_ += x * dc_.pixel_width, viewport_y_ += y * dc_.pixel_height; break;
      }
      if (r.function == set_window_ext || r.function == set_viewport_ext) {
        // Called for their effect on the stored pixel sizes, which the viewport origin records
        // read directly. In the scaled modes a zero extent is also caught here.
        pixel_width();
        pixel_height();
      }
      return true;
    }
    case scale_window_ext:
    case scale_viewport_ext: {
      // The words are the y divisor, y multiplier, x divisor and x multiplier. A zero divisor is
      // refused before the divisions below.
      if (!r.has(4) || r.signed_word(2) == 0 || r.signed_word(0) == 0) return false;
      const double x = static_cast<double>(r.signed_word(3)) / r.signed_word(2);
      const double y = static_cast<double>(r.signed_word(1)) / r.signed_word(0);
      // libwmf keeps extents as whole numbers.
      if (r.function == scale_window_ext) {
        // A window 1000 wide scaled by 1 / 3 becomes 333, not 333.33.
        dc_.window_width = std::trunc(dc_.window_width * x), dc_.window_height = std::trunc(dc_.window_height * y);
      } else {
        viewport_width_ = std::trunc(viewport_width_ * x), viewport_height_ = std::trunc(viewport_height_ * y);
      }
      pixel_width();
      pixel_height();
      return true;
    }
    case save_dc:
      if (saved_.size() == max_saved_states) return false;
      saved_.push_back(dc_);
      // The clip lives in cairo and not in DeviceState, so the two have to be saved and restored
      // in step.
      cairo_save(cr_);
      return true;
    case restore_dc: {
      if (!r.has(1)) return false;
      // Only relative restores are followed: -2 undoes the last two saves. Zero, a positive
      // number, or more levels than were saved fails the play.
      const int levels = -r.signed_word(0);
      if (levels <= 0 || static_cast<std::size_t>(levels) > saved_.size()) return false;
      for (int i = 0; i < levels; ++i) {
        dc_ = saved_.back();
        saved_.pop_back();
        cairo_restore(cr_);
      }
      return true;
    }
    case create_pen: {
      if (!r.has(5)) return false;
      // Word 2, the second half of the pen's size, is passed over; the width is word 1 alone.
      const std::optional<Colour> c = colour(r.dword(3));
      if (!c) return false;
      GdiObject object{GdiObject::Kind::pen, {r.word(0), r.signed_word(1), *c}, {}, {}};
      return add_object(std::move(object));
    }
    case create_brush: {
      if (!r.has(4)) return false;
      GdiObject object{GdiObject::Kind::brush, {}, {}, {}};
      const uint16_t style = r.word(0);
      const std::optional<Colour> c = colour(r.dword(1));
      // A null brush is recognised before its colour is considered, so an unreadable colour in it
      // does no harm. A solid brush with such a colour becomes unsupported.
      if (style == 1) object.brush.kind = Brush::Kind::null;
      else if (style == 0 && c) object.brush = {Brush::Kind::solid, *c};
      else object.brush.kind = Brush::Kind::unsupported;
      return add_object(std::move(object));
    }
    case create_pattern_brush:
    // The pattern is not read, but the object is still added so that later slot numbers stay
    // right.
    case create_dib_pattern_brush: {
      GdiObject object{GdiObject::Kind::brush, {}, {}, {}};
      object.brush.kind = Brush::Kind::unsupported;
      return add_object(std::move(object));
    }
    case create_font: {
      if (!r.has(9)) return false;
      GdiObject object{GdiObject::Kind::font, {}, {}, {}};
      Font& font = object.font;
      font.height = r.signed_word(0);
      font.escapement = r.signed_word(2);
      font.weight = r.signed_word(4);
      // Two single-byte fields share each of these words, the first of them in the low byte.
      font.italic = (r.word(5) & 0xff) != 0;
      font.underline = (r.word(5) >> 8) != 0;
      font.strike_out = (r.word(6) & 0xff) != 0;
      font.charset = r.word(6) >> 8;
      const unsigned char* name = r.bytes_from(9);
      // The face name ends at a zero byte, after 32 bytes or with the record, whichever comes
      // first.
      const std::size_t name_bytes = std::min<std::size_t>(r.byte_count_from(9), 32);
      for (std::size_t i = 0; i < name_bytes && name[i] != 0; ++i) tarvoke::append_utf8(font.face, name[i] < 0x80 ? name[i] : name[i] < 0xa0 ? cp1252_high[name[i] - 0x80] : name[i]);
      return add_object(std::move(object));
    }
    case create_palette:
    case create_region:
      return add_object(GdiObject{GdiObject::Kind::other, {}, {}, {}});
    case select_object: {
      if (!r.has(1) || r.word(0) >= objects_.size()) return false;
      // The state receives a copy, so deleting the object later does not disturb what is drawn
      // with it. An empty slot fails through the default case below.
      const GdiObject& object = objects_[r.word(0)];
      switch (object.kind) {
        case GdiObject::Kind::pen: dc_.pen = object.pen; return true;
        case GdiObject::Kind::brush: dc_.brush = object.brush; return true;
        case GdiObject::Kind::font: dc_.font = object.font; return true;
        // A region selected is a clip region: not followed here.
        default: return false;
      }
    }
    case delete_object:
      if (!r.has(1) || r.word(0) >= objects_.size()) return false;
      // Emptying the slot instead of erasing it keeps the numbers of the others and lets
      // add_object use it again.
      objects_[r.word(0)] = GdiObject{};
      return true;
    case move_to:
      if (!r.has(2)) return false;
      current_ = point(r, 1, 0);
      return true;
    case line_to: {
      if (!r.has(2)) return false;
      const Point to = point(r, 1, 0);
      // Each line is a path of its own and is stroked at once, so successive lines meet with caps
      // and not with a join.
      cairo_move_to(cr_, current_.x, current_.y);
      cairo_line_to(cr_, to.x, to.y);
      current_ = to;
      return fill_and_stroke(false);
    }
    case polyline:
    case polygon:
      if (!r.has(1) || !points_path(r, 1, r.word(0), r.function == polygon)) return false;
      return fill_and_stroke(r.function == polygon);
    case poly_polygon: {
      if (!r.has(1)) return false;
      const std::size_t polygons = r.word(0);
      if (!r.has(1 + polygons)) return false;
      // The point counts of all polygons come first and the points follow in one run. With 2
      // polygons the first point starts at word 3; if that polygon has 4 points, the second starts
      // at word 11.
      std::size_t first = 1 + polygons;
      for (std::size_t i = 0; i < polygons; ++i) {
        const std::size_t count = r.word(1 + i);
        if (!points_path(r, first, count, true)) return false;
        first += 2 * count;
      }
      // One fill for all the polygons lets an inner one cut a hole in an outer one, as the fill
      // mode decides.
      return fill_and_stroke(true);
    }
    case rectangle: {
      Point top_left, bottom_right;
      if (!box(r, 0, top_left, bottom_right)) return false;
      cairo_rectangle(cr_, top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y);
      return fill_and_stroke(true);
    }
    case round_rect: {
      Point top_left, bottom_right;
      if (!box(r, 2, top_left, bottom_right)) return false;
      // The record gives the full width and height of the corner ellipse, so the radius is half,
      // and at most half the box: a corner 30 wide in a box 20 wide gets 10, not 15.
      const double rx = std::min(length_x(r.signed_word(1)) / 2, (bottom_right.x - top_left.x) / 2);
      const double ry = std::min(length_y(r.signed_word(0)) / 2, (bottom_right.y - top_left.y) / 2);
      if (rx > 0 && ry > 0) {
        const double l = top_left.x, t = top_left.y, rr = bottom_right.x, b = bottom_right.y;
        auto corner = [&](double cx, double cy, double from) {
          cairo_save(cr_);
          cairo_translate(cr_, cx, cy);
          cairo_scale(cr_, rx, ry);
          cairo_arc(cr_, 0, 0, 1, from, from + pi / 2);
          cairo_restore(cr_);
        };
        cairo_new_sub_path(cr_);
        // The corners go clockwise from the top right, and cairo joins each arc to the one before
        // with a straight side.
        corner(rr - rx, t + ry, -pi / 2);
        corner(rr - rx, b - ry, 0);
        corner(l + rx, b - ry, pi / 2);
        corner(l + rx, t + ry, pi);
        cairo_close_path(cr_);
      } else {
        // With a flat or missing corner ellipse the shape is a plain rectangle; scaling by a zero
        // radius would put the context into an error state.
        cairo_rectangle(cr_, top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y);
      }
      return fill_and_stroke(true);
    }
    case ellipse: {
      Point top_left, bottom_right;
      if (!box(r, 0, top_left, bottom_right)) return false;
      cairo_new_sub_path(cr_);
      ellipse_path(top_left, bottom_right, 0, 0, true);
      return fill_and_stroke(true);
    }
    case arc:
    case chord:
    case pie:
      return arc_record(r);
    case exclude_clip_rect:
    case intersect_clip_rect: {
      Point top_left, bottom_right;
      if (!box(r, 0, top_left, bottom_right)) return false;
      cairo_new_path(cr_);
      if (r.function == exclude_clip_rect) {
        // Everything the picture could show, less the rectangle.
        const double reach = 10 * std::max(std::fabs(scale_x_ * (bounds_.right - bounds_.left)),
                                           std::fabs(scale_y_ * (bounds_.bottom - bounds_.top)));
        // With an even-odd clip the inner rectangle becomes a hole in the outer one. For a frame
        // of 200 by 100 the reach is 2000, and the outer rectangle runs from -2000 to 4000 on both
        // axes.
        cairo_rectangle(cr_, -reach, -reach, 3 * reach, 3 * reach);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
      }
      cairo_rectangle(cr_, top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y);
      // Cairo can only narrow a clip, so successive records combine; RestoreDC widens it again
      // through cairo_restore.
      cairo_clip(cr_);
      return true;
    }
    case text_out:
    case ext_text_out:
      return text(r);
    case stretch_dib:
    case dib_stretch_blt:
    case dib_bit_blt:
      return bitmap(r);
    case escape:
      // Comments only: other escapes can draw (PostScript passed through, for one).
      return r.has(1) && r.word(0) == 15;
    default:
      return false;
  }
}

bool Player::text(const WmfRecord& r) {
  if (!dc_.font || (dc_.text_align & 1) || dc_.rop2 != copy_pen) return false;
  const Font& font = *dc_.font;
  // Symbol and non-Latin character sets need their own code pages.
  if (font.charset != 0 && font.charset != 1) return false;
  std::size_t count = 0, string_at = 0, dx_at = 0;
  Point reference;
  uint16_t options = 0;
  std::optional<std::pair<Point, Point>> option_rect;
  if (r.function == text_out) {
    if (!r.has(1)) return false;
    count = r.word(0);
    string_at = 1;
    // The string is padded to whole words and the position follows it. Five characters fill words
    // 1 to 3, which puts y in word 4 and x in word 5.
    const std::size_t after = 1 + (count + 1) / 2;
    if (!r.has(after + 2)) return false;
    reference = point(r, after + 1, after);
  } else {
    if (!r.has(4)) return false;
    reference = point(r, 1, 0);
    count = r.word(2);
    options = r.word(3);
    // Only opaquing and clipping: glyph indices, right-to-left reading and the like are not read here.
    if (options & ~0x0006) return false;
    string_at = 4;
    if (options & 0x0006) {
      Point top_left, bottom_right;
      if (!r.has(8)) return false;
      // Unlike the boxes of shape records, this rectangle is stored left, top, right, bottom.
      const Point a = point(r, 4, 5), b = point(r, 6, 7);
      top_left = {std::min(a.x, b.x), std::min(a.y, b.y)};
      bottom_right = {std::max(a.x, b.x), std::max(a.y, b.y)};
      option_rect.emplace(top_left, bottom_right);
      string_at = 8;
    }
    // Worked out from the stored count, before trailing zeros are dropped: five characters at word
    // 4 put the advances at word 7.
    dx_at = string_at + (count + 1) / 2;
  }
  if (r.byte_count_from(string_at) < count) return false;
  const unsigned char* bytes = r.bytes_from(string_at);
  while (count > 0 && bytes[count - 1] == 0) --count;
  std::string utf8;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char byte = bytes[i];
    // Control characters are refused, since Pango would treat a tab or a line break as layout.
    if (byte < 0x20) return false;
    tarvoke::append_utf8(utf8, byte < 0x80 ? byte : byte < 0xa0 ? cp1252_high[byte - 0x80] : byte);
  }
  double advance = 0;
  // Advances are optional. They are added up to the shortened count, so those belonging to dropped
  // trailing zeros do not widen the text.
  if (r.function == ext_text_out && r.has(dx_at + count) && count > 0) {
    for (std::size_t i = 0; i < count; ++i) advance += r.signed_word(dx_at + i);
    advance = length_x(advance);
  }
  if (font.height == 0) return false;

  if (!text_context_) text_context_ = make_text_context();
  std::unique_ptr<PangoFontDescription, FontDescriptionRelease> description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font_family(font.face).c_str());
  pango_font_description_set_weight(description.get(), font.weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // The magnitude only; the sign of the height is looked at below.
  double em = length_y(font.height);
  pango_font_description_set_absolute_size(description.get(), em * PANGO_SCALE);
  if (font.height > 0) {
    // A positive height is the cell's, ascent and descent together, not the em's.
    std::unique_ptr<PangoFontMetrics, MetricsRelease> metrics(
        pango_context_get_metrics(text_context_.get(), description.get(), nullptr));
    const double cell = static_cast<double>(pango_font_metrics_get_ascent(metrics.get()) +
                                            pango_font_metrics_get_descent(metrics.get())) / PANGO_SCALE;
    // The cell was measured with a font of size em, so the em is reduced in proportion: 20 with a
    // measured cell of 24 becomes 20 * 20 / 24, about 16.7, whose cell is 20.
    if (cell > 0) em = em * em / cell;
    pango_font_description_set_absolute_size(description.get(), em * PANGO_SCALE);
  }
  if (!(em > 0) || !std::isfinite(em)) return false;
  LayoutPtr layout(pango_layout_new(text_context_.get()));
  pango_layout_set_font_description(layout.get(), description.get());
  pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
  if (font.underline || font.strike_out) {
    std::unique_ptr<PangoAttrList, AttributesRelease> attributes(pango_attr_list_new());
    if (font.underline) pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.strike_out) pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attributes.get());
  }
  PangoRectangle logical{};
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const double width = static_cast<double>(logical.width) / PANGO_SCALE;
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
  // A picture stretched over its frame stretches its text with it, as the bitmap path's does.
  const double widening = length_x(1) / length_y(1);
  if (!(widening > 0) || !std::isfinite(widening)) return false;
  // The advances Windows was given keep the text's width whatever font stands in.
  const double stretch = advance > 0 && width > 0 ? advance / widening / width : 1;
  const double shown_width = width * stretch;

  const int horizontal = dc_.text_align & 6;
  const int vertical = dc_.text_align & 24;
  // The offsets move the layout's top left corner away from the reference point: half or all of
  // the shown width to the left, and up by the baseline or the full height.
  const double x = horizontal == 6 ? -shown_width / 2 : horizontal == 2 ? -shown_width : 0;
  const double y = vertical == 24 ? -baseline : vertical == 8 ? -height : 0;

  cairo_save(cr_);
  // The rectangle is painted before the clip and before the text's own transformation, as its
  // corners are already in frame coordinates. It is filled whatever the background mode.
  if (option_rect && (options & 0x0002)) {
    const auto& [top_left, bottom_right] = *option_rect;
    cairo_set_source_rgb(cr_, dc_.bk_colour.red, dc_.bk_colour.green, dc_.bk_colour.blue);
    cairo_rectangle(cr_, top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y);
    cairo_fill(cr_);
  }
  if (option_rect && (options & 0x0004)) {
    const auto& [top_left, bottom_right] = *option_rect;
    cairo_rectangle(cr_, top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y);
    cairo_clip(cr_);
  }
  cairo_translate(cr_, reference.x, reference.y);
  // Scaling is set before the rotation so that it stretches along the frame's horizontal axis even
  // when the text is turned.
  cairo_scale(cr_, widening, 1);
  // The sign is turned because a positive angle is clockwise in cairo: an escapement of 900 is a
  // quarter turn counter-clockwise.
  cairo_rotate(cr_, -font.escapement / 10.0 * pi / 180.0);
  if (dc_.bk_mode == opaque_background && count > 0) {
    cairo_set_source_rgb(cr_, dc_.bk_colour.red, dc_.bk_colour.green, dc_.bk_colour.blue);
    cairo_rectangle(cr_, x, y, shown_width, height);
    cairo_fill(cr_);
  }
  cairo_translate(cr_, x, y);
  // Set after the rotation, so the correction for the advances runs along the line of text; the
  // background above used shown_width, which already includes it.
  cairo_scale(cr_, stretch, 1);
  cairo_set_source_rgb(cr_, dc_.text_colour.red, dc_.text_colour.green, dc_.text_colour.blue);
  pango_cairo_show_layout(cr_, layout.get());
  cairo_restore(cr_);
  return true;
}

// Draws a whole bitmap into its destination rectangle. Plain copies that decode_dib can read are
// supported; anything else fails the play.
bool Player::bitmap(const WmfRecord& r) {
  // The parameters' places: raster operation, source height, width, y, x, destination
  // height, width, y, x, then the bitmap.
  std::size_t source_at = 0, destination_at = 0, dib_at = 0;
  bool same_size = false;
  switch (r.function) {
    case stretch_dib:
      if (!r.has(11) || r.word(2) != 0) return false;  // colours given as palette indices
      source_at = 3, destination_at = 7, dib_at = 11;
      break;
    case dib_stretch_blt:
      // Without a bitmap the record fills with the brush through a raster operation.
      if (r.param_words <= 11) return false;
      source_at = 2, destination_at = 6, dib_at = 10;
      break;
    default:
      if (r.param_words <= 9) return false;
      source_at = 2, destination_at = 4, dib_at = 8;
      same_size = true;
      break;
  }
  if (r.dword(0) != source_copy || dc_.rop2 != copy_pen) return false;
  SurfacePtr image = decode_dib(r.bytes_from(dib_at), r.byte_count_from(dib_at));
  if (!image) return false;
  const int image_width = cairo_image_surface_get_width(image.get());
  const int image_height = cairo_image_surface_get_height(image.get());
  int source_width = 0, source_height = 0, source_x = 0, source_y = 0;
  int width = 0, height = 0, x = 0, y = 0;
  if (same_size) {
    // This record gives one size for source and destination, and its source position has no size
    // before it.
    source_y = r.signed_word(source_at), source_x = r.signed_word(source_at + 1);
    height = source_height = r.signed_word(destination_at);
    width = source_width = r.signed_word(destination_at + 1);
    y = r.signed_word(destination_at + 2), x = r.signed_word(destination_at + 3);
  } else {
    source_height = r.signed_word(source_at), source_width = r.signed_word(source_at + 1);
    source_y = r.signed_word(source_at + 2), source_x = r.signed_word(source_at + 3);
    height = r.signed_word(destination_at), width = r.signed_word(destination_at + 1);
    y = r.signed_word(destination_at + 2), x = r.signed_word(destination_at + 3);
  }
  // Part of a bitmap counts its rows from an end that depends on the bitmap's own row
  // order; only whole bitmaps are drawn here.
  if (source_x != 0 || source_y != 0 || source_width != image_width || source_height != image_height) return false;
  const Point from = to_frame(x, y);
  const Point to = to_frame(static_cast<double>(x) + width, static_cast<double>(y) + height);
  // A destination without area draws nothing and counts as success; the scale below would be zero
  // and put the context into an error state.
  if (!(std::fabs(to.x - from.x) > 0) || !(std::fabs(to.y - from.y) > 0)) return true;
  cairo_save(cr_);
  cairo_translate(cr_, from.x, from.y);
  // The scale keeps its sign, so a negative destination width or height, or a mirrored mapping,
  // flips the image.
  cairo_scale(cr_, (to.x - from.x) / image_width, (to.y - from.y) / image_height);
  cairo_rectangle(cr_, 0, 0, image_width, image_height);
  cairo_set_source_surface(cr_, image.get(), 0, 0);
  // Pictures stored as strips one pixel high meet edge to edge: with smoothed edges each
  // strip's edge would let the ground show through as a faint line.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_fill(cr_);
  cairo_restore(cr_);
  return true;
}

}  // namespace

// Returns false when the picture could not be drawn as vectors. If reading, measuring or the
// rehearsal fails, the caller's context has not been touched.
bool draw_wmf_as_vectors(cairo_t* cr, const unsigned char* data, std::size_t size, double frame_width,
                         double frame_height, int bitmap_width, int bitmap_height) {
  if (!data || !(frame_width > 0) || !(frame_height > 0) || bitmap_width < 1 || bitmap_height < 1) return false;
  const std::optional<WmfFile> file = read_wmf_records(data, size);
  if (!file) return false;
  // Measured for the bitmap's pixel size, because the bounds depend on its proportions; the vector
  // drawing then covers the same part of the picture as the bitmap would.
  const std::optional<WmfDeviceBounds> bounds = wmf_device_bounds(data, size, bitmap_width, bitmap_height);
  if (!bounds) return false;
  // A rehearsal on a surface of its own finds what the player cannot draw before anything
  // reaches the page. (Painting that surface onto the page instead of playing twice would
  // save the second play, but cairo's PDF surface leaks a snapshot of every recording
  // surface used as a source.)
  {
    // No extents are given, so the recording is unbounded and no part of the drawing is left out
    // of the test.
    SurfacePtr rehearsal(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    if (cairo_surface_status(rehearsal.get()) != CAIRO_STATUS_SUCCESS) return false;
    std::unique_ptr<cairo_t, ContextRelease> rehearsal_cr(cairo_create(rehearsal.get()));
    Player player(*file, rehearsal_cr.get(), *bounds, frame_width, frame_height, bitmap_width);
    // Cairo keeps its first error in the context instead of returning it from each call, so the
    // status is asked for once at the end.
    if (!player.play() || cairo_status(rehearsal_cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  cairo_save(cr);
  // A fresh player, since the rehearsal left its own mapping, objects and saved states behind. The
  // arguments are the same apart from the context.
  Player player(*file, cr, *bounds, frame_width, frame_height, bitmap_width);
  const bool played = player.play();
  cairo_restore(cr);
  return played;
}

}  // namespace pubserver
