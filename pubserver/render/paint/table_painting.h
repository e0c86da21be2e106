#pragma once
// Draws a table laid out by layout/: each cell's background, its text, then its borders.

#include "drawing_device.h"
#include "render/document/table.h"
#include "render/layout/table_layout.h"

namespace pubserver {

void draw_table(DrawingDevice& device, const Table& table, const LaidOutTable& laid_out);

}  // namespace pubserver
