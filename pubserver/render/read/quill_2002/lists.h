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
#include <functional>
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
std::map<uint32_t, StoryLists> read_lists(const std::vector<unsigned char>& quill,
                                          const std::vector<unsigned char>& contents);

// Publisher 98 and 2000 keep their text in a text stream alike, with bullets only: a paragraph
// style's block 0x14 is the bullet's code, in the font its block 0x03 names. Their stories by
// the text boxes that show each (chunks_2k/contents_chunks.h).
std::map<uint32_t, StoryLists> read_bullets(const std::vector<unsigned char>& quill,
                                            const std::map<uint32_t, std::vector<uint32_t>>& shapes_by_story);

// Gives the paragraphs of `flow` (the text libmspub handed over for the story) their list
// items, each label in front of its text (document/list_labels.h; `drawable` says which
// characters some font draws). Nothing, and `flow` left as it was, when its letters are not the
// story's; otherwise the number of labels put in.
std::size_t apply_lists(TextFlow& flow, const StoryLists& story, const std::function<bool(char32_t)>& drawable = {});

}  // namespace pubserver
