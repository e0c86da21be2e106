#pragma once
// Which Publisher wrote a document, told once from the head of its "Contents" stream and from
// where it keeps its text. Every reader of ours asks this, instead of looking at the bytes
// that tell the versions apart again.

#include <vector>

namespace pubserver {

enum class PublisherVersion {
  unknown,     // a stream none of our readers reads: Publisher 1.0's, or a damaged one
  v2_0,        // its object chunks 2 bytes shorter at the front than later versions'
  v3_0_to_97,  // the chunk table, the text kept in the same stream
  v98,         // the chunk table, the text in a stream of its own
  v2000,       // as 98, its shape chunks laid out as libmspub reads them
  v2002_on,    // blocks of ids instead of the chunk table; the shapes in the Escher stream
};

// `text_in_contents`: whether the document keeps its text in the Contents stream, that is
// has no text stream of its own ("Quill/QuillSub/CONTENTS"), as libmspub decides it too.
PublisherVersion publisher_version(const std::vector<unsigned char>& contents, bool text_in_contents);

// Whether the Contents stream lists its chunks in a table (Publisher 2.0 to 2000).
inline bool has_chunk_table(PublisherVersion version) {
  return version == PublisherVersion::v2_0 || version == PublisherVersion::v3_0_to_97 ||
         version == PublisherVersion::v98 || version == PublisherVersion::v2000;
}

}  // namespace pubserver
