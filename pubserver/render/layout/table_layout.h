#pragma once
// A table drawn at once: a row grows to the tallest text among its cells, as Publisher's
// rows do.

#include <cairo.h>
#include <pango/pango.h>

#include "render/document/table.h"

namespace pubserver {

void draw_table(cairo_t* cr, PangoContext* context, const Table& table);

}  // namespace pubserver
