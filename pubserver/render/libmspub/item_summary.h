#pragma once
// What an item of libmspub's shows, summed up for the model's dump beside what it draws.

#include <string>

#include "render/document/document.h"
#include "render/document/text_flow.h"

namespace pubserver {

// The fill and line an item of libmspub's shows, as its style says.
void describe_style(Item& item, const StyledPath& shape);

// A flow's text, its paragraphs a line each.
std::string plain_text(const TextFlow& flow);

}  // namespace pubserver
