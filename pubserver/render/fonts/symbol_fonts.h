#pragma once
// Symbol, Wingdings and Webdings are not encoded as Unicode: each code from 0x20 to 0xFF is a
// picture of its own (Symbol's 'a' is an alpha, Wingdings' 'l' a black circle), and Windows
// hands their codes over as U+F020-U+F0FF. No such font is installed here, and their codes
// drawn with any other font are the wrong letters or boxes; text in them is drawn as the
// Unicode characters the codes stand for, which installed fonts have, and which the PDF's text
// layer then holds.

#include <optional>
#include <string>
#include <string_view>

namespace pubserver {

enum class SymbolFont { symbol, wingdings, wingdings_2, wingdings_3, webdings };

// The symbol font a document's font name is; nothing for a font encoded as Unicode.
std::optional<SymbolFont> symbol_font(std::string_view font_name);

// The Unicode character a code of the font stands for, given as the font stores it (0x20-0xFF)
// or as Windows hands it over (U+F020-U+F0FF); nothing for other characters and for codes the
// font leaves empty.
std::optional<char32_t> symbol_character(SymbolFont font, char32_t code);

// Valid UTF-8 text set in the font, with each of its codes replaced by the character it stands
// for; other characters are kept as they are.
std::string symbol_text_as_unicode(SymbolFont font, std::string_view text);

}  // namespace pubserver
