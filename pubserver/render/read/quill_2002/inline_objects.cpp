#include "inline_objects.h"

#include <algorithm>
#include <optional>

#include "render/read/escher_2002/blocks.h"
#include "render/read/ole/byte_reader.h"
#include "common/unicode.h"
#include "render/read/escher_2002/contents_directory.h"
#include "chunks.h"
#include "render/read/library_parse/text_cleanup.h"

namespace pubserver {

namespace {

constexpr uint8_t object_id_block = 0x0f;
constexpr uint8_t bold_block = 0x02;
constexpr uint8_t italic_block = 0x03;
constexpr uint8_t size_block = 0x0c;
constexpr uint8_t font_block = 0x24;
constexpr uint8_t shape_text_block = 0x27;
constexpr uint8_t width_block = 0xaa;
constexpr uint8_t height_block = 0xab;
constexpr std::size_t table_header = 12;
constexpr double emus_per_point = 12700;
// Larger than any page Publisher makes: a damaged size is not laid out a mile high.
constexpr double largest_object_points = 1728;
constexpr char16_t object_mark = u'\ufffc';
constexpr std::string_view line_break = "\u2028";

struct ObjectChunk {
  uint32_t story = 0;
  double width = 0;
  double height = 0;
};

// The Contents chunks that name an object id and a story, by the object id.
std::map<uint32_t, ObjectChunk> object_chunks(const std::vector<unsigned char>& contents) {
  const ByteReader in(contents);
  std::map<uint32_t, ObjectChunk> objects;
  for (const auto& [id, chunk] : read_contents_directory(in)) {
    std::optional<uint32_t> object;
    std::optional<uint32_t> story;
    ObjectChunk found;
    for (const Block& block : chunk_blocks(in, chunk.offset).value_or(std::vector<Block>{})) {
      if (block.nested) continue;
      if (block.id == object_id_block) object = block.value;
      if (block.id == shape_text_block) story = block.value;
      if (block.id == width_block) found.width = std::min(block.value / emus_per_point, largest_object_points);
      if (block.id == height_block) found.height = std::min(block.value / emus_per_point, largest_object_points);
    }
    if (!object || !story) continue;
    found.story = *story;
    objects.emplace(*object, found);
  }
  return objects;
}

// A story's text as it is laid out: its paragraph ends as line breaks, the last one gone.
std::string object_text(const std::u16string& units) {
  std::string text = clean_text(tarvoke::utf8_from_utf16(units));
  while (text.size() >= line_break.size() && text.compare(text.size() - line_break.size(), line_break.size(), line_break) == 0) {
    text.resize(text.size() - line_break.size());
  }
  return text;
}

// Gives `object` what the character style at `style` (ending by `end`) says of its letters.
void read_style(const ByteReader& in, std::size_t style, std::size_t end, const std::vector<std::string>& fonts,
                InlineObject& object) {
  if (style >= end || end - style < 4) return;
  const uint32_t length = in.dword(style);
  if (length < 4 || length > end - style) return;
  for (const Block& block : blocks(in, style + 4, style + length)) {
    if (block.id == bold_block) object.bold = true;
    if (block.id == italic_block) object.italic = true;
    if (block.id == size_block && !block.nested && block.value > 0) {
      object.size_points = std::min(block.value / emus_per_point, largest_object_points);
    }
    if (block.id != font_block || !block.nested || block.end - block.data < 4) continue;
    // A container whose first block holds the font's place in the list.
    for (const Block& inner : blocks(in, block.data + 4, block.end)) {
      if (!inner.nested || inner.end - inner.data < 4) continue;
      const std::vector<Block> place = blocks(in, inner.data + 4, inner.end);
      if (!place.empty() && !place.front().nested && place.front().value < fonts.size()) {
        object.font_name = fonts[place.front().value];
      }
      break;
    }
  }
}

}  // namespace

std::map<uint32_t, std::vector<InlineObject>> read_inline_objects(const std::vector<unsigned char>& quill,
                                                                      const std::vector<unsigned char>& contents) {
  const ByteReader in(quill);
  const auto read = quill_text(in);
  if (!read) return {};
  const std::vector<QuillChunk>& chunks = read->chunks;
  if (std::none_of(chunks.begin(), chunks.end(), [](const QuillChunk& chunk) { return chunk.name == "EOBJ"; })) return {};
  const QuillChunk& text = read->text;
  const std::vector<QuillStory>& stories = read->stories;
  std::map<uint32_t, const QuillStory*> story_by_id;
  for (const QuillStory& story : stories) story_by_id.emplace(story.id, &story);

  const std::vector<QuillCharacterRun> runs = quill_character_runs(in, chunks);
  const QuillChunk* font_list = quill_chunk_named(chunks, "FONT");
  const std::vector<std::string> fonts = font_list ? quill_font_names(in, *font_list) : std::vector<std::string>{};
  // The style of the letter at `unit` of the text: runs end at offsets into the stream, the
  // first starting where the text does.
  const auto style_at = [&](std::size_t unit, InlineObject& object) {
    for (const QuillCharacterRun& run : runs) {
      if (run.end < text.offset || (run.end - text.offset) / 2 <= unit) continue;
      read_style(in, run.style, run.table_end, fonts, object);
      return;
    }
  };
  const std::map<uint32_t, ObjectChunk> objects = object_chunks(contents);
  const std::map<uint32_t, std::vector<uint32_t>> shapes = shapes_by_story(contents);
  std::map<uint32_t, std::vector<InlineObject>> out;
  for (const QuillChunk& table : chunks) {
    if (table.name != "EOBJ" || table.id >= stories.size() || !in.has(table.offset, table.length)) continue;
    if (table.length < table_header) continue;
    const std::size_t count = in.dword(table.offset);
    if ((table.length - table_header) / 8 < count) continue;
    const QuillStory& story = stories[table.id];
    const auto shown = shapes.find(story.id);
    if (shown == shapes.end()) continue;
    const std::u16string units = read->units(in, story);
    const std::size_t places = table.offset + table_header;
    const std::size_t object_ids = places + 4 * (count + 1);
    std::vector<InlineObject> found;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t place = in.dword(places + 4 * i);
      if (place >= units.size() || units[place] != object_mark) continue;
      const auto object = objects.find(in.dword(object_ids + 4 * i));
      if (object == objects.end()) continue;
      const auto shows = story_by_id.find(object->second.story);
      // An object showing its own story would hold itself.
      if (shows == story_by_id.end() || shows->second->id == story.id) continue;
      InlineObject inline_object;
      inline_object.anchor =
          static_cast<std::size_t>(std::count(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(place), object_mark));
      inline_object.text = object_text(read->units(in, *shows->second));
      inline_object.width = object->second.width;
      inline_object.height = object->second.height;
      if (shows->second->length > 0) style_at(shows->second->start, inline_object);
      found.push_back(std::move(inline_object));
    }
    if (found.empty()) continue;
    std::sort(found.begin(), found.end(), [](const InlineObject& a, const InlineObject& b) { return a.anchor < b.anchor; });
    for (const uint32_t shape : shown->second) out[shape] = found;
  }
  return out;
}

std::size_t put_inline_objects(TextFlow& flow, const std::vector<TextPosition>& places,
                               const std::vector<InlineObject>& objects) {
  std::size_t put = 0;
  // From the last: text put in moves none of the places before it.
  for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
    if (object->anchor >= places.size() || object->text.empty()) continue;
    const TextPosition place = places[object->anchor];
    if (place.paragraph >= flow.paragraphs.size()) continue;
    Paragraph& paragraph = flow.paragraphs[place.paragraph];
    std::size_t bytes = 0;
    for (const TextRun& run : paragraph.runs) bytes += run.text.size();
    if (place.byte > bytes) continue;
    // Nothing else in it but the line break its paragraph end becomes, or spaces.
    const bool alone = std::all_of(paragraph.runs.begin(), paragraph.runs.end(), [](const TextRun& other) {
      for (std::size_t at = 0; at < other.text.size();) {
        if (other.text[at] == ' ') {
          ++at;
        } else if (other.text.compare(at, line_break.size(), line_break) == 0) {
          at += line_break.size();
        } else {
          return false;
        }
      }
      return true;
    });
    // Into the run the place ends or lies in; a paragraph without text takes its own style.
    std::size_t before = 0;
    auto run = paragraph.runs.begin();
    while (run != paragraph.runs.end() && before + run->text.size() < place.byte) before += (run++)->text.size();
    SpanStyle style = run != paragraph.runs.end() ? run->style : paragraph.first_span.value_or(SpanStyle{});
    if (object->size_points) style.size_points = object->size_points;
    if (!object->font_name.empty()) {
      style.font_name = object->font_name;
      style.font_embedded = false;
    }
    style.bold = object->bold;
    style.italic = object->italic;
    if (run == paragraph.runs.end()) {
      paragraph.runs.push_back({style, object->text});
    } else {
      // A run of its own, where it stands in the run: the run's text before it, the object's,
      // the run's text after it.
      const std::size_t at = place.byte - before;
      const auto index = static_cast<std::ptrdiff_t>(run - paragraph.runs.begin());
      std::vector<TextRun> pieces;
      if (at > 0) pieces.push_back({run->style, run->text.substr(0, at)});
      pieces.push_back({style, object->text});
      if (at < run->text.size()) pieces.push_back({run->style, run->text.substr(at)});
      paragraph.runs.erase(paragraph.runs.begin() + index);
      paragraph.runs.insert(paragraph.runs.begin() + index, pieces.begin(), pieces.end());
    }
    // The line is set as a single line as tall as the object is (a listing of boxes 28.9
    // points high is set 34.6 points apart, its paragraphs' space aside); the object's own
    // line, set at the text's height, fits in it.
    if (alone && object->height > 0 && object->text.find(line_break) == std::string::npos) {
      constexpr double single_line = 1.2;
      const double pitch = paragraph.style.line_height_factor.value_or(1) * single_line * object->height;
      paragraph.style.line_height_factor.reset();
      paragraph.style.line_height_points = std::max(paragraph.style.line_height_points.value_or(0), pitch);
    }
    ++put;
  }
  return put;
}

}  // namespace pubserver
