#pragma once
// Publisher 2010's text outline, which libmspub does not read: a character style's block
// 0x59 names the outline's colour (an entry of the text stream's colour list) and width.
// Publisher exports outlined letters as shapes, filled with the text's colour: they are not
// text in its PDF. The outline is read for each story, and given to the runs of the text
// libmspub hands over for the shape that shows the story.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/document/text_flow.h"

namespace pubserver {

struct OutlinedLetters {
  std::size_t start = 0;  // UTF-16 units into the story
  std::size_t end = 0;
  LetterOutline outline;
};

struct StoryLetterOutlines {
  std::u16string text;  // the story's whole text
  std::vector<OutlinedLetters> runs;
};

// The stories that hold outlined letters, by the Contents chunk of each shape that shows one
// (the id Escher shapes are named by), from the bytes of a 2002+ document's
// "Quill/QuillSub/CONTENTS" and "Contents" streams. Empty where none is, or where the
// streams cannot be read.
std::map<uint32_t, StoryLetterOutlines> read_letter_outlines(const std::vector<unsigned char>& quill,
                                                                  const std::vector<unsigned char>& contents);

// Gives the letters of `flow` (the text libmspub handed over for the story) their outlines.
// False, and `flow` left as it was, when its letters are not the story's.
bool apply_letter_outlines(TextFlow& flow, const StoryLetterOutlines& story);

}  // namespace pubserver
