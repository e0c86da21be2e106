#pragma once
// Table cells' properties as libmspub writes them.

#include <string>

#include "render/document/table.h"

namespace pubserver {

// "0.0104in solid #000000"; nothing drawn for "none" or what cannot be read.
CellBorder parse_border(const std::string& text);

}  // namespace pubserver
