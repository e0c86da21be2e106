#pragma once
// A run's font in Publisher 2002 and later is a list, one entry per kind of script: entry 1
// names the font of Latin letters, entry 0 the font chosen for the run as a whole, which
// entry 1 takes when it holds 0xffff; a run that has no entry 1 draws Latin letters in its
// paragraph style's font. Libmspub takes the list's first entry for the whole run, so Latin
// text whose run names another font for a script it does not hold (a "Result:" heading whose
// entry 0 is Times New Roman, its entry 1 left to the Normal style's Calibri) was drawn in
// that other font.

#include <optional>
#include <vector>

namespace pubserver {

// A copy of the bytes of a "Quill/QuillSub/CONTENTS" stream in which each style of runs that
// hold only Latin text gives libmspub the font Publisher draws them with: its first font entry
// set to what entry 1 names, or, where the style has no entry 1, its font list hidden from
// libmspub (an id it reads nothing from), which then takes the paragraph style's font. A style
// shared with a run of other text is left as it is. Changed in place; nothing when no style
// needs it or the stream's chunk list cannot be read.
std::optional<std::vector<unsigned char>> name_latin_fonts(const std::vector<unsigned char>& quill);

}  // namespace pubserver
