#pragma once
// Outlines of autoshapes whose geometry libmspub draws otherwise than Publisher does, by the
// shape's Escher type.
//
// libmspub draws each autoshape from the old Office formulas, in a square of 21600 units
// stretched over the shape's frame, so that every rounding stretches with it. Publisher draws
// the "alternate process" box (type 176) with round corners of a sixth of the frame's shorter
// side, as the Office shape definitions (presetShapeDefinitions' flowChartAlternateProcess) give
// them: libmspub's corners are 2540 of the square's 21600 along each side, in a wide box long
// flat ellipses that make the box look like a barrel.

#include <cstdint>
#include <optional>

#include "render/document/box.h"
#include "render/document/drawing.h"

namespace pubserver {

// The outline Publisher draws for a shape of Escher type `type` filling `frame` (points, the
// page's space, unturned), where it is not libmspub's; nothing for the other types and for an
// empty frame.
std::optional<Path> publisher_outline(uint16_t type, const Box& frame);

}  // namespace pubserver
