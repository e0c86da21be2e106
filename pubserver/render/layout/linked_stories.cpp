#include "linked_stories.h"

#include <string>

namespace pubserver {

namespace {

// The text of a story with its paragraph ends: two boxes hold the same story when this is
// the same. A line feed never occurs inside cleaned text.
std::string story_text(const TextFlow& flow) {
  std::string text;
  for (const Paragraph& paragraph : flow.paragraphs) {
    for (const TextRun& run : paragraph.runs) text += run.text;
    text += '\n';
  }
  return text;
}

}  // namespace

LinkedStories::Portion LinkedStories::portion_for(const TextFlow& flow, const std::optional<StoryPlace>& place) const {
  Portion portion;
  if (place) {
    if (const auto planned = planned_.find({place->story, place->box}); planned != planned_.end()) {
      portion.planned = true;
      portion.continued = true;
      if (!planned->second) return portion;
      portion.start = *planned->second;
      portion.flow = portion.start.paragraph == 0 && portion.start.byte == 0 ? flow : flow.tail_from(portion.start);
      return portion;
    }
  }
  // A chain the file names is keyed by its story, never by its text: two stories may hold
  // the same text (a template's placeholder story on every page).
  const bool named_chain = place && in_drawing_order_.count(place->story) > 0;
  portion.story = named_chain ? "\x01story " + std::to_string(place->story) : story_text(flow);
  const auto chain = chains_.find(portion.story);
  if (chain == chains_.end()) {
    // A later box of a chain whose story ended in a box before it.
    if (named_chain && place->box > 0) {
      portion.continued = true;
      return portion;
    }
    portion.flow = flow;
    return portion;
  }
  portion.continued = true;
  if (chain->second) {
    portion.start = *chain->second;
    portion.flow = flow.tail_from(portion.start);
  }
  return portion;
}

void LinkedStories::follow_in_drawing_order(uint32_t story) { in_drawing_order_.insert(story); }

void LinkedStories::plan(const StoryPlace& place, std::optional<TextPosition> start) {
  planned_[{place.story, place.box}] = start;
}

void LinkedStories::record(const Portion& portion, std::optional<TextPosition> overflow) {
  if (portion.planned) return;
  if (!overflow) {
    if (portion.continued) {
      chains_[portion.story] = std::nullopt;
    } else {
      chains_.erase(portion.story);
    }
    return;
  }
  // Back into the whole story's terms: only the first paragraph of a tail was cut.
  TextPosition next{portion.start.paragraph + overflow->paragraph, overflow->byte};
  if (overflow->paragraph == 0) next.byte += portion.start.byte;
  chains_[portion.story] = next;
}

}  // namespace pubserver
