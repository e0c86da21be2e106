#pragma once
// The assembly of the document model from what libmspub handed over (raw_document.h) and
// what our own readers read beside it (read_beside.h), page by page, in plain steps:
// - each object libmspub drew is named by the frame it fills (name_object), and mended where
//   libmspub draws it otherwise than the file says (mend_object);
// - what our readers read that libmspub drops is placed among its objects (place_objects_read,
//   place_wordart), and the page's links over their frames (page_links);
// - each page is named by the page chunk it is (name_next_page) and recorded in the document's
//   order (page_recorder.h).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "raw_document.h"
#include "read_beside.h"
#include "render/document/box.h"
#include "render/document/document.h"

namespace pubserver {

// A page as it is assembled: libmspub's objects named and mended one after another, as they
// came, then our readers' items placed among them.
struct PageInAssembly {
  Box page;
  Identity identity;        // its page chunk; unnamed for a page the readers did not foresee
  std::vector<Item> items;  // in drawing order
  // Of the page's shapes in the file's order, the first not yet named; of its backgrounds too.
  std::size_t next_shape = 0;
  std::size_t next_background = 0;
  // Of the page's shapes read here, those libmspub drew a part of.
  std::set<uint16_t> shapes_read_drawn;
  // Of the page's shapes, those whose fill was given the black line: libmspub's strokes of
  // their sides, drawn as parts after it, are left out.
  std::set<uint32_t> lines_drawn_on_fill;
};

// What is read for the page, by its page chunk: nothing for a page not named.
template <typename Value>
const Value* read_for_page(const std::map<uint32_t, Value>& by_page, const Identity& page) {
  if (page.kind == Identity::Kind::unnamed) return nullptr;
  const auto found = by_page.find(page.id);
  return found == by_page.end() ? nullptr : &found->second;
}

// Names the object whose items are the page's from `first` on, and mends it: by the next of
// the page's backgrounds when it fills the page before any of its shapes is named, else by the
// next of its shapes whose frame it fills (or the one named last, for a shape libmspub draws in
// parts of their own). An object nothing fits stays unnamed.
void name_object(PageInAssembly& page, std::size_t first, const ReadBeside& read);

// Mends what libmspub draws of the object `shape` names (the page's items from `first` on)
// where it draws it otherwise than the file says: the fill and outline read for it, WordArt
// drawn by its own item, letter outlines, page numbers, inline boxes, a picture's crop,
// opacity and transparent colour, arrowheads, texture scale, the default black line and
// white fill.
void mend_object(PageInAssembly& page, std::size_t first, const TopLevelShape& shape, const ReadBeside& read);

// Gives the parts of a shape libmspub draws (the page's items from `first` on named by its
// chunk) the fill and outline read for it (objects_read_from_document.h).
void mend_shape_read(PageInAssembly& page, std::size_t first, uint16_t chunk, const ReadBeside& read);

// Places among libmspub's items what our readers read for the page that libmspub drops
// (objects_read_from_document.h): behind everything, or before the first object libmspub drew
// that comes after it in the file, else in front of everything.
void place_objects_read(PageInAssembly& page, const ReadBeside& read);

// Places the page's WordArt among its items, each before the first item named by a shape that
// comes after it in the file's order (in front of everything when none is).
void place_wordart(PageInAssembly& page, const ReadBeside& read);

// The links of the page's shapes, over their frames on the page.
std::vector<Link> page_links(const PageInAssembly& page, const ReadBeside& read);

// Which of the pages foreseen libmspub has handed over.
struct PageNaming {
  std::size_t handed_over = 0;
  std::set<uint32_t> named;
};
// The page chunk that names the next page libmspub hands over: the next foreseen, once.
Identity name_next_page(PageNaming& naming, const PagesHandedOver& names);

// The document's title, author, subject and keywords (and, from its property set, when it was
// created and modified): its own property set's, where not blank, else libmspub's.
std::map<std::string, std::string> document_metadata(const std::optional<SummaryInformation>& properties,
                                                     const std::map<std::string, std::string>& from_libmspub);

// The document model of what libmspub handed over and our readers read beside it.
Document assemble_document(RawDocument raw, const ReadBeside& read);

}  // namespace pubserver
