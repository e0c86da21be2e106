#pragma once
// Bullets and numbering of Publisher 2002 and later, which libmspub reads and never hands
// over. A paragraph style of the text stream's "FDPP" tables holds a list in its block 0x57:
// the list's form (its block 0x00, numbered as Word numbers its forms: 0 1 2, 1 I II, 2 i ii,
// 3 A B, 4 a b, 0x16 01 02, 0x17 a bullet, 0xff no list), the bullet's code (0x01) and what
// surrounds a number (0x58). Beside it in the style: the label's font (0x03, its place in the
// "FONT" chunk's list), its size (0x02, EMU) and the number a list starts from (0x15). The
// lists are read for each story, and given to the paragraphs of the text libmspub hands over
// for the shape that shows the story.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/document/text_flow.h"

namespace pubserver {

struct ListedParagraph {
  // Where the paragraph lies in the story, in UTF-16 units, its end mark left out.
  std::size_t start = 0;
  std::size_t end = 0;
  ListItem item;
};

struct StoryLists {
  std::u16string text;                      // the story's whole text
  std::vector<ListedParagraph> paragraphs;  // in the story's order
};

// The stories that hold list items, by the Contents chunk of each shape that shows one (the
// id Escher shapes are named by), from the bytes of a 2002+ document's
// "Quill/QuillSub/CONTENTS" and "Contents" streams. Empty where none is, or where the
// streams cannot be read.
std::map<uint32_t, StoryLists> read_lists_2002(const std::vector<unsigned char>& quill,
                                               const std::vector<unsigned char>& contents);

// Gives the paragraphs of `flow` (the text libmspub handed over for the story) their list
// items, each label in front of its text (document/list_labels.h). Nothing, and `flow` left as
// it was, when its letters are not the story's; otherwise the number of labels put in.
std::size_t apply_lists(TextFlow& flow, const StoryLists& story);

}  // namespace pubserver
