#pragma once
// How a shape is filled and stroked, read once from the property list of `setStyle`
// (or of a shape that carries its own style).

#include <librevenge/librevenge.h>

#include "render/document/graphic_style.h"

namespace pubserver {

// Reads the style; unknown or malformed values leave the defaults (no fill, no stroke).
GraphicStyle read_graphic_style(const librevenge::RVNGPropertyList& list);

// A list that carries its own style keys (draw:fill, draw:stroke) overrides `current`.
bool has_own_style(const librevenge::RVNGPropertyList& list);

}  // namespace pubserver
