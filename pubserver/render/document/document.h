#pragma once
// A document as it was read: its pages in the document's order, each with its items in
// drawing order. Every item says which object of the file it is, where it lies and how it
// looks; `dump.h` prints it for people and tests.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "box.h"
#include "drawing.h"
#include "rgb.h"
#include "text_layout_summary.h"

namespace pubserver {

// Which object of the file an item is: the chunk id of a Publisher 2.0-2000 document, or the
// shape id of a 2002+ one; a page is named by its chunk in both. libmspub's calls carry no id:
// what the adapter cannot name by the file's order is unnamed.
struct Identity {
  enum class Kind { unnamed, chunk, shape };
  Kind kind = Kind::unnamed;
  uint32_t id = 0;
  static Identity chunk(uint32_t id) { return {Kind::chunk, id}; }
  static Identity shape(uint32_t id) { return {Kind::shape, id}; }
  bool operator==(const Identity&) const = default;
};

// Who read an item: libmspub, or one of our readers of the file's own streams.
enum class ReadBy { libmspub, contents, escher };

// A text box's place in its story: the story it shows (its id in the text stream) and which
// box of the story's chain it is, from 0. A story runs through its boxes in that order,
// whatever order they are drawn in.
struct StoryPlace {
  uint32_t story = 0;
  uint32_t box = 0;
  bool operator==(const StoryPlace&) const = default;
};

// One object of a page, or one part of it (libmspub draws some shapes in parts): which
// object of the file it is, where it lies, and what it draws. What it shows (its fill, its
// line, its text) is read from `drawing` itself.
struct Item {
  Identity identity;
  ReadBy read_by = ReadBy::libmspub;
  std::optional<Box> frame;  // points from the page's top left corner; nothing when not measured
  // Which of Publisher's shapes its object is, as the file numbers it (drawn_objects.h).
  std::optional<uint16_t> shape_type;
  Drawing drawing;  // what paint/ draws for it
  // The frame that text boxes behind the item keep their text clear of, when it has one, and
  // how far (the file's distances for a 2002+ shape).
  std::optional<Box> keeps_text_clear;
  // What layout made of its text, once the layout stage has recorded it (layout/document_layout.h).
  std::optional<TextLayoutSummary> layout;
  WrapDistances wrap_distances;
  // The story a text box shows and its place in the story's chain, where the file says.
  std::optional<StoryPlace> story;
  // What the object shows, in words, as Publisher keeps it for a reader that cannot see it
  // (a picture's alternative text); set on the object's first item.
  std::string alternative_text;
};

// A place on a page that leads somewhere when clicked: a shape's or a picture's link.
struct Link {
  Identity identity;  // the shape that carries it
  Box area;           // points from the page's top left corner
  std::string uri;    // as the file holds it
};

struct Page {
  enum class Role {
    page,        // a page libmspub hands over
    background,  // the background page of a Publisher 2.0-2000 document, left out when blank
    read_here,   // a page libmspub passes by, written with what was read for it here
  };
  Role role = Role::page;
  Identity identity;  // its page chunk; unnamed for a page the file's readers did not foresee
  double width = 0;
  double height = 0;
  bool written = true;  // false: left out of the PDF
  bool items_drawn = true;  // false: written blank (a page libmspub hands over inside a master)
  std::vector<Item> items;
  std::vector<Link> links;  // in the order they are drawn
};

struct Document {
  std::vector<Page> pages;
  std::vector<std::string> embedded_fonts;   // as the document names them
  // Each font the text names, as the document names it, and the face its text is drawn with.
  std::vector<std::pair<std::string, std::string>> text_faces;
  // Characters no face has (nor a font the document carries): left out rather than drawn as boxes.
  std::size_t characters_not_drawn = 0;
  // Pictures of a kind no decoder here reads (an Enhanced Metafile, say): left out.
  std::size_t pictures_not_drawn = 0;
  // WordArt that is not plain (arched, waved...) or lies in a group: left out.
  std::size_t wordart_not_drawn = 0;
  std::map<std::string, std::string> metadata;  // title, author, subject, keywords
  // The size of the one blank page a publication without a page written is exported as.
  Box page_when_empty{0, 0, 612, 792};
};

}  // namespace pubserver
