#pragma once
// What our own readers read of a document beside libmspub, for the assembly of its pages
// (page_assembly.h): how to name the pages and objects libmspub hands over, what to mend of
// them, and what to place among them. Everything given by page is keyed by the page chunks'
// ids of `page_names`.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "objects_read_from_document.h"
#include "render/document/document.h"
#include "render/read/escher_2002/shapes.h"
#include "render/read/escher_2002/table_cells.h"
#include "render/read/library_parse/drawn_objects.h"
#include "render/read/ole/summary_information.h"
#include "render/read/quill_2002/inline_objects.h"
#include "render/read/quill_2002/lists.h"
#include "render/read/quill_2002/text_fields.h"
#include "render/read/quill_2002/text_links.h"
#include "render/read/quill_2002/text_outline.h"

namespace pubserver {

struct ReadBeside {
  // The pages libmspub will hand over, in the order it hands them over (read/library_parse/drawn_objects.h): each
  // page it hands over is named by the next, once; a page beyond them, or one named already,
  // stays unnamed, and nothing read for a page is given to it.
  PagesHandedOver page_names;
  // This page is left out of the PDF when it draws nothing: the background page of a
  // Publisher 2.0-2000 document (read/chunks_2k/document_pages.h).
  std::optional<uint32_t> leave_out_when_blank;
  // The pages are written in this order, by their page chunks, instead of as they come
  // (page_recorder.h).
  std::vector<uint32_t> page_order;
  // After the pages libmspub hands over, these pages of the document, which it passes by, are
  // written with what is read for them from the document itself (their tables), provided it
  // handed over the pages named, no more and no fewer.
  std::vector<uint32_t> pages_of_our_own;

  // The top-level shapes of each page in the order libmspub draws them (read/library_parse/drawn_objects.h): each
  // object libmspub draws there is named, as it comes, by the next of them whose frame it
  // fills; an object none fits stays unnamed. `name_kind`: whether they are Escher shapes
  // (2002+) or chunks (2.0-2000).
  ShapesByPage shape_order;
  Identity::Kind name_kind = Identity::Kind::shape;
  // The shapes libmspub fills each page with as its background, in the order it draws them
  // (read/escher_2002/shapes.h), before anything else of the page: each object that fills the page
  // before the page's own shapes are named is named by the next of them.
  ShapesByPage backgrounds;

  // WordArt that libmspub does not hand over, by its page (read/escher_2002/shapes.h).
  std::map<uint32_t, std::vector<WordArt>> wordart;
  // WordArt the document holds that is not drawn (read/escher_2002/shapes.h).
  std::size_t wordart_not_drawn = 0;
  // The links of each page's shapes (read/escher_2002/shapes.h): they go on the page, over each frame.
  std::map<uint32_t, std::vector<ShapeLink>> links;

  // Outlined letters of the stories libmspub hands over, by the shape that shows each
  // (read/quill_2002/text_outline.h): given to the text of that shape once it is named.
  std::map<uint32_t, StoryLetterOutlines> letter_outlines;
  // Text boxes set inline in the stories, by the shape that shows each story
  // (read/quill_2002/inline_objects.h): their text is put where each stands once the shape is named.
  std::map<uint32_t, std::vector<InlineObject>> inline_objects;
  // The list items of the stories, by the shape that shows each story
  // (read/quill_2002/lists.h): their labels are put in front of their paragraphs once the
  // shape is named.
  std::map<uint32_t, StoryLists> lists;
  // Each text box's story and its place in the story's chain, by the shape
  // (read/quill_2002/chunks.h): the chain's boxes take the story up in that order.
  std::map<uint32_t, StoryPlace> story_places;
  // Page-number fields of the stories, by the shape that shows each story
  // (read/quill_2002/text_fields.h), and each page's number by its page chunk: each field shows the
  // number of the page its shape is drawn on.
  std::map<uint32_t, std::vector<std::size_t>> page_number_fields;
  // The links on each shape's text, by shape id (2002+).
  std::map<uint32_t, std::vector<StoryLink>> text_links;
  std::map<uint32_t, int> page_numbers;
  // How the cells of 2002+ tables align their text upright, by the table's shape
  // (read/escher_2002/table_cells.h): given to the table's cells once the shape is named.
  std::map<uint32_t, std::vector<CellAlignment>> table_cell_alignments;

  // What libmspub drops or misreads of a Publisher 2.0-2000 document: tables, pictures that
  // replace its misplaced copies, and fills that replace its own for the shapes on their
  // frames (objects_read_from_document.h).
  ObjectsReadFromDocument objects;

  // The document's own property set: it stands before what libmspub gives, which fills only
  // what it leaves empty.
  std::optional<SummaryInformation> properties;
};

}  // namespace pubserver
