#pragma once
// The objects libmspub draws on each page of a Publisher 3.0 to 2000 document, in the order it
// draws them: the page's own objects (a group whole) in the chunk table's order. The adapter
// names libmspub's objects by them.

#include "contents_chunks.h"
#include "render/read/library_parse/drawn_objects.h"

namespace pubserver {

// By the page, for the pages libmspub hands over; each object with its chunk id and its frame
// as stored at 6 (points from the page's centre), a group with its members in the same form.
// Nothing for Publisher 2.0, whose frames libmspub reads from elsewhere.
ShapesByPage drawn_order(const ContentsChunks& contents);

}  // namespace pubserver
