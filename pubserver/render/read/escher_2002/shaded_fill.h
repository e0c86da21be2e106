#pragma once
// The shaded (gradient) fills of Publisher 2002+ shapes, read from a shape's Escher options,
// as Publisher's own PDFs draw them. libmspub reads them too, but leaves out the fill and back
// colours when the shape carries a list of shades (dbo1001's page background, blue at its
// corners and pale in the middle, comes out flat in the list's one pale colour), orders the
// colours the other way round for a focus of 100 (robertsatya's header bands, dark at the top,
// come out dark at the bottom), turns some angles and does not stretch the bands of a shading
// scaled with its shape.
//
// Only linear shadings are read here (fill types 4 and 7); shadings from the centre or along
// the outline are left as libmspub reads them.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "render/document/graphic_style.h"
#include "render/document/rgb.h"

namespace pubserver {

// A shape's fill options as the file holds them.
struct ShadedFillOptions {
  std::map<uint16_t, uint32_t> values;  // options 0x0180 to 0x01bf, by id
  std::vector<unsigned char> shades;    // the list of shades (option 0x0197), its bytes
  bool operator==(const ShadedFillOptions&) const = default;
};

// Whether `fill_type` (option 0x0180) is a shading read here.
bool is_linear_shading(uint32_t fill_type);

// The gradient a shape's fill options describe, its colours that name an entry of `palette`
// taken from it; nothing for a fill that is not a linear shading.
//
// What Publisher's PDFs show of it:
// - The shading runs along a line at the fill's angle (option 0x018b, degrees in 16.16), 0
//   straight down, counter-clockwise; an angle and the one half a turn from it lay the same
//   bands, and Publisher lays them alike: -45 degrees is drawn as 135.
// - The focus (0x018c, percent) is where the fill colour lies along that line, from its end
//   (0) to its start (100), the back colour at the ends away from it: 100 shades from the fill
//   colour at the start to the back colour at the end, 50 from the back colour at both ends
//   to the fill colour in the middle; a negative focus swaps the two colours.
// - The list of shades (0x0197) puts more colours between the fill colour (at 0) and the back
//   colour (at 1), each at its place along the way; one at an end takes that end's place.
// - A shading scaled with the shape (fill type 7) takes its angle in the box as if it were
//   square; fill type 4 takes it on the page.
std::optional<Gradient> shaded_fill(const ShadedFillOptions& options, const std::vector<Rgb>& palette);

}  // namespace pubserver
