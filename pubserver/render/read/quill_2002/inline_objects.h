#pragma once
// Text boxes set inline in a story (Publisher 2002 and later), each standing in the story's
// text as U+FFFC, which libmspub hands over as it is and never draws: their stories are
// shown by no shape of a page. A story that holds such objects has a text stream chunk
// "EOBJ" of its own (its reference's id is the story's place in the story list): a count,
// the size of an entry, a word, then where each object stands in the story (UTF-16 units)
// and one more place, then each object's id. The object's Contents chunk names that id
// (block 0x0f), the story it shows (0x27) and its size (0xaa and 0xab, EMU). Its text's style
// is read as libmspub reads character styles: size (block 0x0c, EMU), bold (0x02), italic
// (0x03) and the font (0x24: its place in the "FONT" chunk's list).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/document/text_flow.h"

namespace pubserver {

struct InlineObject {
  std::size_t anchor = 0;  // which U+FFFC of its story it stands at, counting from 0
  std::string text;        // the story it shows, cleaned, its paragraphs as line breaks
  double width = 0;        // points
  double height = 0;
  // The style of its text's first letter, where the story's character style says it (the
  // text round its place gives the rest).
  std::optional<double> size_points;
  std::string font_name;  // empty: not said
  bool bold = false;
  bool italic = false;
};

// The inline objects of each story that has some, by the Contents chunk of each shape that
// shows the story (the id Escher shapes are named by), from the bytes of a 2002+ document's
// "Quill/QuillSub/CONTENTS" and "Contents" streams. Empty where none is, or where the
// streams cannot be read.
std::map<uint32_t, std::vector<InlineObject>> read_inline_objects(const std::vector<unsigned char>& quill,
                                                                      const std::vector<unsigned char>& contents);

// Puts each object's text in `flow` (the text libmspub handed over for the story) where its
// U+FFFC stood (`places`, in the flow's terms, in the story's order), in its own style over
// that of the text before it. A paragraph that holds nothing else (but its line break) is set
// as Publisher sets the line that holds such an object: a single line of the object's height.
// An object whose place the flow lacks is left out.
// The number of objects put in.
std::size_t put_inline_objects(TextFlow& flow, const std::vector<TextPosition>& places,
                               const std::vector<InlineObject>& objects);

}  // namespace pubserver
