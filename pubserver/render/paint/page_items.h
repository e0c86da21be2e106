#pragma once
// Draws a page: one walk over its items in drawing order, each drawn through the page's
// device. Nothing is laid out here: each item's text comes positioned from layout/ as the
// walk reaches it.

#include <pango/pango.h>

#include <vector>

#include "drawing_device.h"
#include "render/document/box.h"
#include "render/document/document.h"
#include "render/layout/page_layout.h"

namespace pubserver {

// `page` is the page's own box (its top left corner at 0, 0). `stories` follows linked text
// from box to box, across pages in the order they are painted (layout/page_layout.h).
// Each item is tagged as the structure element Publisher makes of it (or drawn as decoration),
// the page's `links` over the items that carry them.
void paint_page_items(DrawingDevice& device, PangoContext* text, const std::vector<Item>& items, const Box& page,
                      LinkedStories& stories, const std::vector<Link>& links = {});

}  // namespace pubserver
