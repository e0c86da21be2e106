#pragma once
// What libmspub hands over, as it hands it over: each page's objects, unnamed and unmended,
// and what it says of the document as a whole. The assembly (page_assembly.h) makes the
// model's pages of it.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "render/document/box.h"
#include "render/document/document.h"
#include "render/pdf/page_size.h"

namespace pubserver {

// One object of the file as libmspub draws it: a shape, picture, text box or table drawn on
// its own, or the parts of a layer (a group, or a shape drawn in more than one part).
struct RawObject {
  std::vector<Item> items;
  // False for a layer the page ended inside (a damaged document): its parts are kept but
  // name no object.
  bool whole = true;
};

struct RawPage {
  Box page;
  bool in_master = false;  // handed over inside a master page: written blank
  std::vector<RawObject> objects;
};

struct RawDocument {
  // In the order libmspub hands them over.
  std::vector<RawPage> pages;
  // The size of the last page handed over (US Letter before any), for pages the document
  // holds that libmspub passes by and for the blank page of an empty publication.
  Box last_page{0, 0, letter_width, letter_height};
  bool ended_in_master = false;
  // Title, author, subject and keywords as libmspub gives them (ASCII only).
  std::map<std::string, std::string> metadata;
  std::vector<std::string> embedded_fonts;  // as the document names them
  std::size_t pictures_not_drawn = 0;
};

}  // namespace pubserver
