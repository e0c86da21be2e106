#pragma once
// The shapes of Publisher 2002 and later documents, read from the "Escher/EscherStm" stream:
// each top-level shape's frame, kind, look and link, in drawing order, with the pages the
// "Contents" stream puts them on; and WordArt, its text and look.
//
// libmspub reads none of a WordArt shape's text properties, and such a shape has no fill or
// line that libmspub knows of, so nothing of it reaches the painter: a heading made with
// WordArt is simply missing. Only plain WordArt is read (the kind that stretches its text
// to its frame); the arched and waved kinds would need their warp.

#include <librevenge-stream/librevenge-stream.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/document/box.h"
#include "render/document/graphic_style.h"
#include "render/document/rgb.h"
#include "render/document/wordart.h"
#include "contents_directory.h"
#include "shaded_fill.h"
#include "render/read/ole/byte_reader.h"
#include "render/read/library_parse/drawn_objects.h"

namespace pubserver {

// A shape that leads somewhere when clicked: a top-level shape, or a member of a group, placed
// by its group's frame.
struct ShapeLink {
  uint32_t shape = 0;
  uint32_t top_level = 0;  // the shape, or the group it lies in: what says its page
  Box frame;               // points, from the page's centre
  std::string uri;         // as the file holds it (hyperlink_object.h)
};

struct EscherShapes {
  // The shapes libmspub draws as objects of their own, in drawing order: what decides
  // whether a page holds anything, and so whether libmspub hands it over.
  std::vector<uint32_t> top_level;
  std::map<uint32_t, Box> frames;  // of the top-level shapes that have one
  std::map<uint32_t, double> rotations;  // of the top-level shapes turned, in degrees clockwise
  std::map<uint32_t, uint16_t> types;    // of the top-level shapes: their Escher shape types
  std::vector<WordArt> wordart;
  // Top-level shapes filled with the fill colour's default, white, which libmspub leaves
  // unfilled: it fills a shape only with a colour the file names.
  std::set<uint32_t> filled_white_by_default;
  // Top-level shapes whose line is on and names no colour, with the line's width in points:
  // Publisher draws such a line black, where libmspub draws a line only in a colour the file
  // names (a photo's border of Ankara's poster is missing, another's comes out 0.75 points
  // wide from its sides' defaults).
  std::map<uint32_t, double> black_line_by_default;
  // How the top-level pictures are cropped, where they are: libmspub draws every picture whole.
  std::map<uint32_t, PictureCrop> crops;
  // How far text wrapping around the top-level shapes keeps from them, where they say
  // (options 0x0384 to 0x0387: left, top, right, bottom, EMU).
  std::map<uint32_t, WrapDistances> wrap_distances;
  std::vector<ShapeLink> links;
  // WordArt that is not drawn: not plain (arched, waved, ...), or inside a group.
  std::size_t wordart_not_drawn = 0;
  // The alternative text of the top-level shapes that have one, as Publisher keeps it.
  std::map<uint32_t, std::string> descriptions;
  // The scale of the tiles of the top-level shapes filled with a texture, where it is not 1.
  std::map<uint32_t, TileScale> texture_scales;
  // The transparent colours of the top-level pictures that have one, as the file gives them (a
  // colour, or an entry of the palette): libmspub does not read them.
  std::map<uint32_t, uint32_t> transparent_colours;
  // The opacity of the top-level pictures Publisher makes partly transparent, which libmspub
  // does not read.
  std::map<uint32_t, double> picture_opacities;
  // The arrowheads of the top-level lines that have one, at their start and their end:
  // libmspub reads them and hands none over.
  std::map<uint32_t, std::pair<Arrowhead, Arrowhead>> arrowheads;
  // The fill options of the top-level shapes shaded along a line (shaded_fill.h), whose colours
  // may name entries of the palette.
  std::map<uint32_t, ShadedFillOptions> shaded_fills;
};

// From the bytes of an "Escher/EscherStm" stream; `palette` gives the colours that name an
// entry of the document's palette. A WordArt shape whose text cannot be read whole is left
// out; a damaged stream gives what was read before the damage.
EscherShapes read_escher_shapes(const std::vector<unsigned char>& escher, const std::vector<Rgb>& palette = {});

// Which pages libmspub hands over, and on which of them each of `top_level_shapes` lies, from
// the bytes of a 2002+ "Contents" stream. Shapes of master pages, and shapes whose page cannot
// be told, are missing from `page_of_shape`.
struct PagesOfShapes {
  PagesHandedOver handed_over;
  std::map<uint32_t, uint32_t> page_of_shape;  // a shape's id to its page's
  // The shapes that fill each page handed over as its background, in the order libmspub draws
  // them: its master's, then its own.
  std::map<uint32_t, std::vector<uint32_t>> backgrounds;
  // Each page's number, as a page-number field shows it: its place among the document's pages
  // that are not masters, from 1.
  std::map<uint32_t, int> page_numbers;
};
PagesOfShapes pages_of_shapes(const std::vector<unsigned char>& contents, const std::vector<uint32_t>& top_level_shapes);

// The WordArt of `shapes` by its page, given each shape's (pages_of_shapes); WordArt whose page
// is not known is left out.
std::map<uint32_t, std::vector<WordArt>> place_wordart(EscherShapes shapes, const std::map<uint32_t, uint32_t>& page_of_shape);

// What the Escher stream says of the pages libmspub hands over, by their page chunks' ids.
struct EscherPages {
  PagesHandedOver handed_over;
  std::map<uint32_t, std::vector<WordArt>> wordart;
  // Each page's own top-level shapes that have a frame, in drawing order: the order libmspub
  // draws its objects of the page in, after its background and its master's shapes.
  ShapesByPage shapes;
  // The links of each page's shapes, in drawing order.
  std::map<uint32_t, std::vector<ShapeLink>> links;
  std::size_t wordart_not_drawn = 0;  // as EscherShapes counts it
  // Each page's background shapes, drawn before everything else of it (PagesOfShapes); each
  // fills the page, whatever its frame.
  ShapesByPage backgrounds;
  std::map<uint32_t, int> page_numbers;  // (PagesOfShapes)
};

// From a 2002+ document, given the bytes of its "Contents" stream; empty for streams that
// cannot be read.
EscherPages read_escher_pages(librevenge::RVNGInputStream& document, const std::vector<unsigned char>& contents);

}  // namespace pubserver
