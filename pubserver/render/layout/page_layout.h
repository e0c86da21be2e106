#pragma once
// A page's text laid out item by item: a text box's lines (the part of its story it shows,
// kept clear of the frames in front of it, as Publisher wraps text) and a table's cells. The
// painter asks for each item as it reaches it, in drawing order, and draws only what comes
// back: a page's layouts are not all held at once, and each box of a chain takes its story
// where the box before it left it.

#include <pango/pango.h>

#include <cstddef>
#include <variant>
#include <vector>

#include "linked_stories.h"
#include "render/document/document.h"
#include "table_layout.h"
#include "text_layout.h"

namespace pubserver {

// A text box's lines in the box's own, unturned place, or a table's cells; nothing for an
// item that lays out no text, or a box that shows nothing of its story.
using LaidOutItem = std::variant<std::monostate, PositionedText, LaidOutTable>;

// The `index`th of a page's `items`. `stories` follows linked text from box to box, across
// pages: items are laid out in the order they are painted.
LaidOutItem lay_out_item(PangoContext* text, const std::vector<Item>& items, std::size_t index, LinkedStories& stories);

// Lays out, in each chain's own order, the boxes of every story the file says runs through
// two or more boxes (Item::story) on the pages written with their items, and plans in
// `stories` where each box takes its story up: the first box from the story's start, each
// next one where the one before it stopped.
void plan_linked_stories(const Document& document, PangoContext* text, LinkedStories& stories);

}  // namespace pubserver
