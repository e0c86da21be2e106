#pragma once
// What a document loses in its PDF, named for a person who must decide which PDFs to look at
// by hand: "3 characters, 1 picture, 2 WordArt", each kind the renderer could not draw with
// how many of it; empty where everything was drawn.

#include <string>

#include "document.h"

namespace pubserver {

std::string not_drawn_summary(const Document& document);

}  // namespace pubserver
