#pragma once
// Linked text boxes. libmspub hands every box of a chain the whole story, so each box would
// show its beginning. A box whose story is the one an earlier box left overflowing shows what
// that box could not hold instead, and once a story has run through a chain to its end,
// further boxes of the chain stay empty, as they are in Publisher.
//
// A story that fits its first box is not taken for a chain: two boxes that merely hold the
// same text (a heading repeated on every page) both show it.

#include <map>
#include <optional>
#include <string>

#include "render/document/text_flow.h"

namespace pubserver {

class LinkedStories {
 public:
  struct Portion {
    TextFlow flow;           // what this box shows
    std::string story;       // the whole story's text, its key
    TextPosition start;      // where in the story `flow` begins
    bool continued = false;  // whether an earlier box of the chain came first
  };

  // The part of `flow`, a box's whole story as libmspub gives it, that the box shows.
  Portion portion_for(const TextFlow& flow) const;
  // What the box showed: `overflow` is where its text stopped, in the portion's terms
  // (nothing when it showed the whole portion).
  void record(const Portion& portion, std::optional<TextPosition> overflow);

 private:
  // Per story: where the next box of its chain begins, or nothing once the story has ended.
  std::map<std::string, std::optional<TextPosition>> chains_;
};

}  // namespace pubserver
