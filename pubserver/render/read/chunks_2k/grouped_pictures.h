#pragma once
// Pictures in groups, in Publisher 2.0 to 2000 documents. libmspub draws a group's shapes and
// groups but passes over the pictures in it, so a grouped picture (most clip art in
// Publisher 98's own designs: a newsletter's masthead, its drawings) never shows. The
// coordinates of a shape in a group are its own on the page, not relative to the group, so a
// picture drawn as if it stood on the group's page lands where it belongs.

#include <vector>

#include "contents_chunks.h"

namespace pubserver {

// Makes each picture in a group (at any depth) a child of the page that holds the group, in
// `out`, a copy of the bytes of `contents`; false when there is none.
bool lift_grouped_pictures(const ContentsChunks& contents, std::vector<unsigned char>& out);

}  // namespace pubserver
