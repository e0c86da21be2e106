#pragma once
// Page-number fields of Publisher 98 and later, which libmspub hands over as their
// placeholder, "#". A story that holds fields has a text stream chunk "TOKN" of its own (its
// reference's id is the story's place in the story list): a count, 8 bytes, where each token
// starts in the story (UTF-16 units) and one place more, then each token's blocks after a
// 32-bit length that counts itself. A token whose kind (block 0x00) is 0 and that stands on
// a "#" is a page number.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "render/document/text_flow.h"

namespace pubserver {

// Which of the "#" of each story that has page-number fields are such fields (counting the
// story's "#" from 0), by the Contents chunk of each shape that shows the story, from the
// bytes of a 2002+ document's "Quill/QuillSub/CONTENTS" and "Contents" streams.
std::map<uint32_t, std::vector<std::size_t>> read_page_number_fields(const std::vector<unsigned char>& quill,
                                                                         const std::vector<unsigned char>& contents);

// The same, by the shapes given for each story id: Publisher 98 and 2000 keep their text in
// a text stream alike, and name the story of a text box in its Contents chunk
// (chunks_2k/contents_chunks.h).
std::map<uint32_t, std::vector<std::size_t>> read_page_number_fields(
    const std::vector<unsigned char>& quill, const std::map<uint32_t, std::vector<uint32_t>>& shapes_by_story);

// Puts `number` in `flow` (the text libmspub handed over for the story) in place of each "#"
// `fields` names. The number of fields filled in.
std::size_t fill_page_number_fields(TextFlow& flow, const std::vector<std::size_t>& fields, int number);

}  // namespace pubserver
