#pragma once
// Where a document's frames lie, as reading and painting both judge them.

#include "box.h"
#include "wordart.h"

namespace pubserver {

// A frame this many times larger than the page is a misread one (libmspub hands such
// frames over for some old files); drawing it would only cost time and memory.
inline constexpr double max_frame_to_page = 10.0;

bool frame_is_absurd(const Box& frame, const Box& page);

// The WordArt's frame on `page`, in the page's own coordinates, from the frame the Escher
// reader measured from the page's centre.
Box wordart_frame(const WordArt& art, const Box& page);

}  // namespace pubserver
