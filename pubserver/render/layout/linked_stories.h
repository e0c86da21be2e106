#pragma once
// Linked text boxes. libmspub hands every box of a chain the whole story, so each box would
// show its beginning. A box whose story is the one an earlier box left overflowing shows what
// that box could not hold instead, and once a story has run through a chain to its end,
// further boxes of the chain stay empty, as they are in Publisher.
//
// A story that fits its first box is not taken for a chain: two boxes that merely hold the
// same text (a heading repeated on every page) both show it.
//
// Where the file names each box's story and place in its chain (2002 and later), the chain's
// boxes are laid out in that order first (plan_linked_stories, page_layout.h), and each box
// shows what the box before it in the chain left, whatever order the boxes are drawn in.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "render/document/document.h"
#include "render/document/text_flow.h"

namespace pubserver {

class LinkedStories {
 public:
  struct Portion {
    TextFlow flow;           // what this box shows
    std::string story;       // the whole story's text, its key
    TextPosition start;      // where in the story `flow` begins
    bool continued = false;  // whether an earlier box of the chain came first
    bool planned = false;    // taken from the plan of its chain
  };

  // The part of `flow`, a box's whole story as libmspub gives it, that the box shows; `place`,
  // the box's place in its story, where the file says it.
  Portion portion_for(const TextFlow& flow, const std::optional<StoryPlace>& place = std::nullopt) const;
  // What the box showed: `overflow` is where its text stopped, in the portion's terms
  // (nothing when it showed the whole portion).
  void record(const Portion& portion, std::optional<TextPosition> overflow);

  // The box at `place` of a chain laid out in its order begins at `start` of its story;
  // nothing: the story ended before it.
  void plan(const StoryPlace& place, std::optional<TextPosition> start);
  // The story's chain is drawn in its own order: each box after its first takes the story up
  // where the box drawn before it stopped, and shows nothing once the story has ended there.
  void follow_in_drawing_order(uint32_t story);

 private:
  // Per story: where the next box of its chain begins, or nothing once the story has ended.
  std::map<std::string, std::optional<TextPosition>> chains_;
  // Per box of a chain laid out in its order: where it begins, or nothing.
  std::map<std::pair<uint32_t, uint32_t>, std::optional<TextPosition>> planned_;
  std::set<uint32_t> in_drawing_order_;
};

}  // namespace pubserver
