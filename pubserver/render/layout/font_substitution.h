#pragma once
// Publisher documents name Windows fonts that a Linux machine does not have. Which installed
// font draws each is fontconfig's choice (font_config.h): Pango is asked for the document's
// own name of the font.

#include <string>
#include <string_view>

namespace pubserver {

// The family to ask Pango for: the document's name of the font, trimmed. A name Pango cannot
// take as one family (a comma would make it two; control characters) is asked for as
// "sans-serif", what fontconfig gives any name it does not know.
std::string font_family(std::string_view publisher_name);

// Whether the named face has capitals only, its lowercase letters drawn as capitals too
// (Algerian, Castellar, Stencil, the titling faces): the face drawn in its place has
// lowercase letters of its own, so text in it is set in capitals to look and fill its line
// as Publisher's does. Any case of the name.
bool capitals_only(std::string_view publisher_name);

}  // namespace pubserver
