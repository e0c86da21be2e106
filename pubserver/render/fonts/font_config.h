#pragma once
// The fonts text is drawn with. Publisher documents name Windows fonts a Linux machine does not
// have; which installed font draws each is fontconfig's choice, told by our own configuration
// (pubserver-fonts.conf: metric twins first, then the closest font in width and kind), which is
// loaded after the system's. Families it does not name are left to the system's rules, and a
// character the chosen font lacks comes from any installed font that has it.

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pubserver {

// Our configuration file: beside the running program in a build tree, in the installed data
// folder otherwise. Nothing when neither holds it (text is then drawn by the system's rules).
std::optional<std::filesystem::path> font_substitutes_file();

// A configuration of its own: the system's, ours after it, and the installed fonts. The caller
// owns it (FcConfigDestroy); null only when fontconfig cannot start.
FcConfig* new_font_config();

// One configuration for the whole process, made on first use and made fontconfig's current
// one. fontconfig's matching may be called on it from any thread.
FcConfig* shared_font_config();

// The fonts Pango lays text out with on this thread, under the shared configuration; Pango's
// font maps are not shared between threads.
PangoFontMap* shared_font_map();

// The family of the face fontconfig gives for text in the font a document names.
std::string chosen_face(FcConfig* config, std::string_view family, bool bold = false, bool italic = false);

// Whether that face has a character.
bool chosen_face_has(FcConfig* config, std::string_view family, char32_t character);

}  // namespace pubserver
