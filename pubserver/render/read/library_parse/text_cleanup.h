#pragma once
// Text from a document is not trusted: it may hold invalid UTF-8 and control characters
// (Publisher keeps field and object markers such as U+0006 in the text). Pango draws those
// as boxes with hex digits; they are not part of what Publisher shows.

#include <string>
#include <string_view>

namespace pubserver {

// Valid UTF-8 without control characters. Tabs stay; a line feed, carriage return or
// vertical tab becomes U+2028, the line break Pango knows; other C0 and C1 controls and
// noncharacters are dropped, invalid bytes become U+FFFD.
std::string clean_text(std::string_view text);

}  // namespace pubserver
