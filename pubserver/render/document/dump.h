#pragma once
// A document as text: one line a page, an item, a font or a property, in a fixed form that a
// diff shows plainly. Lengths in points with two decimals, colours as #rrggbb, texts quoted
// with their quotes, backslashes and line ends escaped.

#include <string>

#include "document.h"

namespace pubserver {

std::string dump(const Document& document);

}  // namespace pubserver
