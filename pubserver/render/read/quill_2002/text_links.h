#pragma once
// Hyperlinks on text of Publisher 2002 and later. A story's token table ("TOKN", text_fields.h)
// holds them: a token whose kind (block 0x00) is 2240 is a link over the story's units from
// the token's place on, as many as its block 0x01 says; a token without a kind or a length
// keeps the last one's. After the tokens, for each token a list of blocks whose block 0x00 is
// its entry in the address table that follows: a 32-bit length (of the table from its
// offsets on), the count of entries, 12 bytes, then each entry's offset from the offsets'
// start, and at each offset a 16-bit count of UTF-16 units and the address.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/document/text_flow.h"

namespace pubserver {

// A link as the story holds it: the letters it lies over (UTF-8) and its address, exactly as
// the file holds it.
struct StoryLink {
  std::string text;
  std::string uri;
  bool operator==(const StoryLink&) const = default;
};

// Each story's links in the story's order, by the Contents chunk of each shape that shows the
// story, from the bytes of a 2002+ document's "Quill/QuillSub/CONTENTS" and "Contents" streams.
std::map<uint32_t, std::vector<StoryLink>> read_text_links(const std::vector<unsigned char>& quill,
                                                           const std::vector<unsigned char>& contents);

// Marks each link's letters in `flow` (the text libmspub handed over for the story), each
// found after the one before it, within one paragraph. The number of links placed.
std::size_t place_text_links(TextFlow& flow, const std::vector<StoryLink>& links);

}  // namespace pubserver
