// Mending what libmspub draws of a named object otherwise than the file says.
#include <algorithm>

#include "autoshape_outlines.h"
#include "page_assembly.h"

#include "render/layout/drawable_text.h"

namespace pubserver {

namespace {

bool strokes_only(const Item& item) {
  const auto* drawing = first_path(item.drawing);
  return drawing && drawing->style.stroke && drawing->style.fill == GraphicStyle::Fill::none;
}

// Draws the black line of a shape whose line names no colour (`width` points wide) on what
// libmspub draws of it from `first` on: on its fill (or its picture), else on its outline.
void draw_black_line(PageInAssembly& page, std::size_t first, const TopLevelShape& shape, double width) {
  std::vector<Item>& items = page.items;
  const auto begin = items.begin() + static_cast<std::ptrdiff_t>(first);
  // libmspub strokes the sides of a filled shape (a picture is one, filled with it) apart from
  // its fill, in the sides' own defaults: the line drawn on the fill takes their place, and
  // a part drawn after it is one of them.
  if (page.lines_drawn_on_fill.count(shape.shape)) {
    items.erase(std::remove_if(begin, items.end(), strokes_only), items.end());
    return;
  }
  const auto filled = [](const Item& item) {
    const auto* drawing = first_path(item.drawing);
    return drawing && !drawing->path.empty() && drawing->closed && drawing->style.fill != GraphicStyle::Fill::none;
  };
  const bool has_fill = std::any_of(begin, items.end(), filled);
  if (has_fill) {
    items.erase(std::remove_if(begin, items.end(), strokes_only), items.end());
    page.lines_drawn_on_fill.insert(shape.shape);
  }
  for (std::size_t i = first; i < items.size(); ++i) {
    auto* drawing = first_path(items[i].drawing);
    if (!drawing || drawing->path.empty() || (has_fill && !filled(items[i]))) continue;
    drawing->style.stroke = true;
    drawing->style.stroke_colour = Rgb{0, 0, 0};
    drawing->style.stroke_opacity = 1;
    drawing->style.stroke_width = width;
  }
}

}  // namespace

void mend_shape_read(PageInAssembly& page, std::size_t first, uint16_t chunk, const ReadBeside& read) {
  const ShapeFillOnPage* fill = read.objects.shape_read(chunk);
  if (!fill) return;
  std::vector<Item>& items = page.items;
  for (std::size_t i = first; i < items.size();) {
    auto* drawing = first_path(items[i].drawing);
    if (!drawing || items[i].identity != Identity::chunk(chunk)) {
      ++i;
      continue;
    }
    const bool first_part = page.shapes_read_drawn.insert(chunk).second;
    std::vector<StyledPath> drawn_after;
    if (!ObjectsReadFromDocument::correct_part(*fill, first_part, page.page, *drawing, drawn_after)) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!drawn_after.empty()) {
      // The shape and its outline as read, one object: libmspub's path first.
      if (!std::holds_alternative<Group>(items[i].drawing)) {
        Group group;
        group.members.emplace_back(std::move(*drawing));
        items[i].drawing = std::move(group);
      }
      std::vector<Drawing>& members = std::get<Group>(items[i].drawing).members;
      for (StyledPath& path : drawn_after) members.emplace_back(std::move(path));
    }
    ++i;
  }
}

void mend_object(PageInAssembly& page, std::size_t first, const TopLevelShape& shape, const ReadBeside& read) {
  std::vector<Item>& items = page.items;
  if (read.name_kind == Identity::Kind::chunk) mend_shape_read(page, first, static_cast<uint16_t>(shape.shape), read);
  if (shape.wordart) {
    // libmspub draws a WordArt shape as an empty frame in its outline colour; the WordArt
    // read for it draws the shape.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.end());
    return;
  }
  if (const auto letters = read.letter_outlines.find(shape.shape); letters != read.letter_outlines.end()) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items[i].drawing);
      if (box) apply_letter_outlines(box->flow, letters->second);
    }
  }
  if (const auto place = read.story_places.find(shape.shape); place != read.story_places.end()) {
    for (std::size_t i = first; i < items.size(); ++i) {
      if (std::holds_alternative<TextBox>(items[i].drawing)) items[i].story = place->second;
    }
  }
  if (shape.wrap_distances) {
    for (std::size_t i = first; i < items.size(); ++i) items[i].wrap_distances = *shape.wrap_distances;
  }
  if (const auto cells = read.table_cell_alignments.find(shape.shape); cells != read.table_cell_alignments.end()) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* table = std::get_if<Table>(&items[i].drawing);
      if (!table) continue;
      for (TableCell& cell : table->cells) {
        for (const CellAlignment& aligned : cells->second) {
          if (aligned.row == cell.row && aligned.column == cell.column) cell.vertical_align = aligned.align;
        }
      }
    }
  }
  // After the outlines and before the fields and objects change the text: both are given by
  // the story's own letters.
  if (const auto lists = read.lists.find(shape.shape); lists != read.lists.end()) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items[i].drawing);
      // A label's character no installed face draws (a symbol font's picture without its
      // Unicode twin here) would come out as a box.
      const auto drawable = [](char32_t c) { return installed_font_coverage().covers(c); };
      if (!box) continue;
      std::vector<bool> listed;
      for (const Paragraph& paragraph : box->flow.paragraphs) listed.push_back(paragraph.list.has_value());
      if (apply_lists(box->flow, lists->second, drawable) == 0) continue;
      // Where inline objects stand moves on by the label put in front of their paragraph.
      for (TextPosition& place : box->object_places) {
        if (place.paragraph >= box->flow.paragraphs.size() || listed[place.paragraph]) continue;
        const Paragraph& paragraph = box->flow.paragraphs[place.paragraph];
        if (paragraph.list && !paragraph.runs.empty()) place.byte += paragraph.runs.front().text.size();
      }
    }
  }
  const auto fields = read.page_number_fields.find(shape.shape);
  const std::map<uint32_t, int>::const_iterator number = page.identity.kind == Identity::Kind::unnamed
                                                             ? read.page_numbers.end()
                                                             : read.page_numbers.find(page.identity.id);
  if (fields != read.page_number_fields.end() && number != read.page_numbers.end()) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items[i].drawing);
      if (box) fill_page_number_fields(box->flow, fields->second, number->second);
    }
  }
  if (const auto objects = read.inline_objects.find(shape.shape); objects != read.inline_objects.end()) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items[i].drawing);
      if (box && put_inline_objects(box->flow, box->object_places, objects->second) > 0) box->object_places.clear();
    }
  }
  // Once the text is what it shows: a link is found by its letters.
  if (const auto links = read.text_links.find(shape.shape); links != read.text_links.end()) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* box = std::get_if<TextBox>(&items[i].drawing);
      if (box) place_text_links(box->flow, links->second);
    }
  }
  if (shape.crop) {
    for (std::size_t i = first; i < items.size(); ++i) {
      Picture* picture = nullptr;
      if (auto* image = std::get_if<FramedImage>(&items[i].drawing)) picture = &image->picture;
      auto* drawing = first_path(items[i].drawing);
      if (drawing && drawing->style.fill == GraphicStyle::Fill::bitmap) picture = &drawing->style.picture;
      if (!picture || picture->tiled) continue;
      picture->crop = *shape.crop;
    }
  }
  if (shape.picture_opacity) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* drawing = first_path(items[i].drawing);
      if (!drawing || drawing->style.fill != GraphicStyle::Fill::bitmap) continue;
      drawing->style.picture.opacity = *shape.picture_opacity;
    }
  }
  if (shape.transparent_colour) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* drawing = first_path(items[i].drawing);
      if (!drawing || drawing->style.fill != GraphicStyle::Fill::bitmap) continue;
      drawing->style.picture.transparent_colour = *shape.transparent_colour;
    }
  }
  if (shape.arrowheads) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* drawing = first_path(items[i].drawing);
      // libmspub draws a line as a closed path there and back, which only its stroke shows.
      if (!drawing || !drawing->style.stroke) continue;
      if (drawing->closed && drawing->style.fill != GraphicStyle::Fill::none) continue;
      drawing->style.start_arrow = shape.arrowheads->first;
      drawing->style.end_arrow = shape.arrowheads->second;
    }
  }
  // A 2002+ autoshape drawn with Publisher's own outline where libmspub's differs; a turned
  // one is left as libmspub turns it.
  const std::optional<Path> outline =
      read.name_kind == Identity::Kind::shape && shape.shape_type && shape.rotation_degrees == 0
          ? publisher_outline(*shape.shape_type,
                              Box{shape.frame.x + page.page.width / 2, shape.frame.y + page.page.height / 2,
                                  shape.frame.width, shape.frame.height})
          : std::nullopt;
  if (outline) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* drawing = first_path(items[i].drawing);
      if (drawing && drawing->closed && !drawing->path.empty()) drawing->path = *outline;
    }
  }
  if (shape.gradient) {
    // libmspub shades the shape too, in its own reading of the fill: ours takes its place.
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* drawing = first_path(items[i].drawing);
      if (drawing && drawing->style.fill == GraphicStyle::Fill::gradient) drawing->style.gradient = *shape.gradient;
    }
  }
  if (shape.texture_scale) {
    for (std::size_t i = first; i < items.size(); ++i) {
      auto* drawing = first_path(items[i].drawing);
      if (!drawing || drawing->style.fill != GraphicStyle::Fill::bitmap || !drawing->style.picture.tiled) continue;
      drawing->style.picture.tile_scale = *shape.texture_scale;
    }
  }
  if (shape.black_line_by_default) draw_black_line(page, first, shape, *shape.black_line_by_default);
  if (!shape.filled_white_by_default) return;
  constexpr Rgb white{1, 1, 1};
  for (std::size_t i = first; i < items.size(); ++i) {
    auto* drawing = first_path(items[i].drawing);
    if (!drawing || !drawing->closed || drawing->style.fill != GraphicStyle::Fill::none) continue;
    drawing->style.fill = GraphicStyle::Fill::solid;
    drawing->style.fill_colour = white;
    drawing->style.fill_opacity = 1;
  }
}

}  // namespace pubserver
