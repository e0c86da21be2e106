#pragma once
// Draws a page: one walk over its items in drawing order, each on a drawing context of its
// own, so that a cairo error in one item cannot spoil the rest of the page. Nothing is laid
// out here: each item's text comes positioned from layout/ as the walk reaches it.

#include <cairo.h>
#include <pango/pango.h>

#include <vector>

#include "render/document/box.h"
#include "render/document/document.h"
#include "render/layout/page_layout.h"

namespace pubserver {

// `page` is the page's own box (its top left corner at 0, 0). `stories` follows linked text
// from box to box, across pages in the order they are painted (layout/page_layout.h).
void paint_page_items(cairo_surface_t* surface, PangoContext* text, const std::vector<Item>& items, const Box& page,
                      LinkedStories& stories);

// Appends `path` to the context's current path.
void trace_path(cairo_t* cr, const Path& path);

}  // namespace pubserver
