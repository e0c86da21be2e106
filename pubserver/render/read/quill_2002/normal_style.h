#pragma once
// Publisher 2002 and later give a paragraph the document's Normal style, the first of its
// styles, unless the paragraph names another. libmspub applies a style only where a paragraph
// names one, so a paragraph that names none lost the Normal style's line spacing and space
// after (Publisher's own Normal sets lines 1.19 apart with 6 points after each paragraph),
// and its text the Normal style's size and face where the text names none.

#include <optional>
#include <vector>

namespace pubserver {

// A copy of the bytes of a "Quill/QuillSub/CONTENTS" stream in which every paragraph that
// names no style names the Normal style, for libmspub to read; nothing when no paragraph
// needs it or the stream's paragraph tables cannot be read whole. The changed tables are
// written after the stream's end, their old places left as they were.
std::optional<std::vector<unsigned char>> name_normal_style(const std::vector<unsigned char>& quill);

}  // namespace pubserver
