#include "shaded_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "contents_directory.h"

namespace pubserver {

namespace {

constexpr uint16_t fill_type_option = 0x0180;
constexpr uint16_t fill_colour_option = 0x0181;
constexpr uint16_t fill_opacity_option = 0x0182;
constexpr uint16_t back_colour_option = 0x0183;
constexpr uint16_t back_opacity_option = 0x0184;
constexpr uint16_t angle_option = 0x018b;
constexpr uint16_t focus_option = 0x018c;

constexpr uint32_t shade = 4;
constexpr uint32_t shade_scaled = 7;

// A list of shades longer than this is damage: Publisher's editor offers ten stops.
constexpr std::size_t most_shades = 64;

struct Shade {
  double at = 0;  // 0 the fill colour's end, 1 the back colour's
  Rgb colour;
  double opacity = 1;
};

std::optional<uint32_t> value(const ShadedFillOptions& options, uint16_t id) {
  const auto found = options.values.find(id);
  if (found == options.values.end()) return std::nullopt;
  return found->second;
}

double fraction(std::optional<uint32_t> fixed) {
  if (!fixed) return 1;
  return std::clamp(*fixed / 65536.0, 0.0, 1.0);
}

// The back colour, which may be the fill colour darkened towards black or lightened towards
// white (0x10 in the top byte, the base in the second byte, how much of the colour is kept in
// the third), as libmspub reads it.
Rgb back_colour(uint32_t back, const Rgb& fill, const std::vector<Rgb>& palette) {
  if (back >> 24 != 0x10) return palette_colour(back, palette);
  const double kept = ((back >> 16) & 0xff) / 255.0;
  switch ((back >> 8) & 0xff) {
    case 1: return Rgb{fill.red * kept, fill.green * kept, fill.blue * kept};
    case 2:
      return Rgb{fill.red + (1 - fill.red) * (1 - kept), fill.green + (1 - fill.green) * (1 - kept),
                 fill.blue + (1 - fill.blue) * (1 - kept)};
    default: return Rgb{};
  }
}

// The list of shades: a count, the room kept for more, the size of one (8), then each shade's
// colour and its place (16.16). A list that is cut or of another size gives what it holds whole.
std::vector<Shade> listed_shades(const std::vector<unsigned char>& bytes, const std::vector<Rgb>& palette) {
  const auto word = [&](std::size_t at) { return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
  const auto dword = [&](std::size_t at) { return word(at) | (word(at + 2) << 16); };
  std::vector<Shade> shades;
  if (bytes.size() < 6 || word(4) != 8) return shades;
  const std::size_t count = std::min<std::size_t>({word(0), (bytes.size() - 6) / 8, most_shades});
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 8 * i;
    const double place = static_cast<int32_t>(dword(at + 4)) / 65536.0;
    shades.push_back({std::clamp(place, 0.0, 1.0), palette_colour(dword(at), palette), 1});
  }
  return shades;
}

}  // namespace

bool is_linear_shading(uint32_t fill_type) { return fill_type == shade || fill_type == shade_scaled; }

std::optional<Gradient> shaded_fill(const ShadedFillOptions& options, const std::vector<Rgb>& palette) {
  const uint32_t type = value(options, fill_type_option).value_or(0);
  if (!is_linear_shading(type)) return std::nullopt;

  // The colours from the fill colour's end (0) to the back colour's (1).
  const Rgb fill = palette_colour(value(options, fill_colour_option).value_or(0xffffff), palette);
  const Rgb back = back_colour(value(options, back_colour_option).value_or(0xffffff), fill, palette);
  const double fill_opacity = fraction(value(options, fill_opacity_option));
  const double back_opacity = fraction(value(options, back_opacity_option));
  std::vector<Shade> ramp{{0, fill, fill_opacity}};
  Shade end{1, back, back_opacity};
  for (Shade listed : listed_shades(options.shades, palette)) {
    listed.opacity = fill_opacity + (back_opacity - fill_opacity) * listed.at;
    if (listed.at <= 0) {
      ramp.front() = listed;
    } else if (listed.at >= 1) {
      end = listed;
    } else {
      ramp.push_back(listed);
    }
  }
  std::stable_sort(ramp.begin() + 1, ramp.end(), [](const Shade& a, const Shade& b) { return a.at < b.at; });
  ramp.push_back(end);

  int focus = std::clamp(static_cast<int32_t>(value(options, focus_option).value_or(0)), -100, 100);
  if (focus < 0) {
    focus = -focus;
    std::reverse(ramp.begin(), ramp.end());
    for (Shade& s : ramp) s.at = 1 - s.at;
  }
  // Where the fill colour lies, from the line's start: the ramp runs from there to both ends.
  const double fill_at = 1 - focus / 100.0;
  Gradient gradient;
  gradient.angle_in_square = type == shade_scaled;
  const double degrees = std::fmod(static_cast<int32_t>(value(options, angle_option).value_or(0)) / 65536.0, 180.0);
  gradient.angle_degrees = degrees < 0 ? degrees + 180 : degrees;
  for (const Shade& s : ramp) {
    if (fill_at > 0) gradient.stops.push_back({fill_at - s.at * fill_at, s.colour, s.opacity});
    if (fill_at < 1) gradient.stops.push_back({fill_at + s.at * (1 - fill_at), s.colour, s.opacity});
  }
  std::stable_sort(gradient.stops.begin(), gradient.stops.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
  return gradient;
}

}  // namespace pubserver
