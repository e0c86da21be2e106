#pragma once
// Pango shapes text with HarfBuzz, which maps each font file into memory, and cairo draws it
// with FreeType, which maps the same file again: every page both read then counts twice in the
// process's resident size (some 1 MiB of a brochure set in four Carlito faces and EB Garamond).
// Here cairo is handed, for each font Pango makes, a FreeType face read from HarfBuzz's own
// mapping of the file (fontconfig's FC_FT_FACE, which cairo takes before the file name), so
// that each file is mapped once. The bytes are the file's, so nothing drawn changes.

#include <pango/pango.h>

namespace pubserver {

// Fonts made on this thread from now on (by any Pango font map of fontconfig and cairo) read
// their files through `map`'s shaping faces: the font map text is laid out with on this thread.
// Null forgets the thread's map (before it is released); fonts are then made as Pango makes them.
void share_font_files_with(PangoFontMap* map);

}  // namespace pubserver
