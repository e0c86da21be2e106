#pragma once
// WordArt's letters laid out with Pango: its text stretched to fill its frame, turned with
// it, as outlines. Publisher's own PDFs draw WordArt as a picture made of letters, not as text.

#include <pango/pango.h>

#include <optional>

#include "render/document/drawing.h"
#include "render/document/wordart.h"

namespace pubserver {

// The letters' outlines in page points: their ink (not their line boxes) stretched over the
// art's frame, turned about its centre. Nothing when the text shows no ink.
std::optional<Path> wordart_letters(PangoContext* context, const WordArt& art);

}  // namespace pubserver
