#pragma once
// The hyperlink object Office keeps for a link (a shape's link in the Escher stream): a class
// id, flags, then the strings the flags say it has: a display name, a target frame, the
// moniker naming the target (a URL, or a file), and a place in the target ("location").

#include <optional>
#include <string>

#include "render/read/ole/byte_reader.h"

namespace pubserver {

struct Hyperlink {
  // The target as the file holds it, in UTF-8: a URL (mailto: included), a file's path, or
  // empty for a link to a place of this document alone.
  std::string target;
  // The place in the target (after '#'), or the place in this document the link leads to.
  std::string location;
  // What a link's target becomes in a PDF: the target and its place, as one URI; empty for
  // a link to a place of this document.
  std::string uri() const;
};

// From the `length` bytes at `offset`; nothing when they are no hyperlink object, or say
// nothing of where it leads.
std::optional<Hyperlink> read_hyperlink_object(const ByteReader& in, std::size_t offset, std::size_t length);

}  // namespace pubserver
