#include "lists.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "chunks.h"
#include "common/unicode.h"
#include "render/document/list_labels.h"
#include "render/fonts/symbol_fonts.h"
#include "render/read/escher_2002/blocks.h"
#include "render/read/ole/byte_reader.h"

namespace pubserver {

namespace {

constexpr uint8_t list_block = 0x57;
// Within it.
constexpr uint8_t form_field = 0x00;
constexpr uint8_t bullet_field = 0x01;
constexpr uint8_t delimiter_field = 0x58;
// Beside it, in the paragraph style.
constexpr uint8_t label_size_block = 0x02;
constexpr uint8_t label_font_block = 0x03;
constexpr uint8_t start_block = 0x15;
// Publisher 98 and 2000 keep a bullet's code in the paragraph style itself.
constexpr uint8_t bullet_block = 0x14;

constexpr uint32_t bullet_form = 0x17;
constexpr double emus_per_point = 12700;
// Larger than any letter Publisher sets: a damaged size is not drawn a page high.
constexpr double largest_label_points = 1638;
constexpr char16_t paragraph_end = u'\r';

std::optional<ListItem::Kind> kind_of(uint32_t form) {
  switch (form) {
    case 0x00: return ListItem::Kind::arabic;
    case 0x01: return ListItem::Kind::upper_roman;
    case 0x02: return ListItem::Kind::lower_roman;
    case 0x03: return ListItem::Kind::upper_letter;
    case 0x04: return ListItem::Kind::lower_letter;
    // Ordinals and numbers in words (1st, one, first): in digits.
    case 0x05:
    case 0x06:
    case 0x07: return ListItem::Kind::arabic;
    case 0x16: return ListItem::Kind::arabic_two_digits;
    case 0x17: return ListItem::Kind::bullet;
    default: return std::nullopt;  // 0xff: no list; anything else unknown
  }
}

// What surrounds a number, by the delimiter's value: "1)", "(1)", "1.", "1]", "1:", "[1]",
// "-1-", "1、"; nothing said, the number alone.
void surround(uint32_t delimiter, ListItem& item) {
  switch (delimiter) {
    case 0: item.after = ")"; break;
    case 1:
      item.before = "(";
      item.after = ")";
      break;
    case 2: item.after = "."; break;
    case 4: item.after = "]"; break;
    case 5: item.after = ":"; break;
    case 6:
      item.before = "[";
      item.after = "]";
      break;
    case 7:
      item.before = "-";
      item.after = "-";
      break;
    case 8: item.after = "\u3001"; break;
    default: break;
  }
}

// The list item a paragraph style at `style` (ending by `end`) sets, if it sets one.
std::optional<ListItem> list_item_of(const ByteReader& in, std::size_t style, std::size_t end,
                                     const std::vector<std::string>& fonts, bool publisher_98_2000) {
  if (style >= end || end - style < 4) return std::nullopt;
  const uint32_t length = in.dword(style);
  if (length < 4 || length > end - style) return std::nullopt;
  std::optional<uint32_t> form, bullet, delimiter, size, font, start;
  for (const Block& block : blocks(in, style + 4, style + length)) {
    if (block.id == list_block && block.nested) {
      for (const Block& field : blocks(in, block.data + 4, block.end)) {
        if (field.nested) continue;
        if (field.id == form_field) form = field.value;
        if (field.id == bullet_field) bullet = field.value;
        if (field.id == delimiter_field) delimiter = field.value;
      }
    } else if (!block.nested) {
      if (block.id == label_size_block) size = block.value;
      if (block.id == label_font_block) font = block.value;
      if (block.id == start_block) start = block.value;
      if (publisher_98_2000 && block.id == bullet_block) {
        form = bullet_form;
        bullet = block.value;
      }
    }
  }
  if (!form) return std::nullopt;
  const std::optional<ListItem::Kind> kind = kind_of(*form);
  if (!kind) return std::nullopt;
  ListItem item;
  item.kind = *kind;
  const std::string font_name = font && *font < fonts.size() ? fonts[*font] : std::string{};
  if (item.kind == ListItem::Kind::bullet) {
    if (!bullet) return std::nullopt;
    // A symbol font's code is drawn as the character it stands for, by the text's face.
    std::optional<char32_t> character;
    if (const auto symbol = symbol_font(font_name)) {
      character = symbol_character(*symbol, *bullet);
    } else {
      item.font_name = font_name;
      const bool drawn = *bullet >= 0x21 && *bullet <= 0x10ffff && (*bullet < 0xd800 || *bullet > 0xdfff) &&
                         (*bullet < 0x7f || *bullet > 0xa0);
      if (drawn) character = *bullet;
    }
    if (!character) return std::nullopt;
    tarvoke::append_utf8(item.bullet, *character);
  } else {
    item.font_name = symbol_font(font_name) ? std::string{} : font_name;
    if (delimiter) surround(*delimiter, item);
    // A signed count in the file: a damaged one starts from 0 rather than from billions.
    if (start) item.restart = static_cast<int>(std::min<uint32_t>(*start, 1000000));
  }
  if (size && *size > 0) item.size_points = std::min(*size / emus_per_point, largest_label_points);
  return item;
}

// The letters compared between the story and the text libmspub hands over for it: libmspub
// and the painter turn breaks, spaces and tabs into paragraphs, line breaks and layout, and
// drop control characters and object stand-ins.
bool compared(char32_t c) {
  if (c <= 0x20 || (c >= 0x7f && c <= 0xa0)) return false;
  return c != 0x2028 && c != 0x2029 && c != 0xfffc && c != 0xfeff;
}

std::map<uint32_t, StoryLists> lists_by_shape(
    const std::vector<unsigned char>& quill,
    const std::function<std::map<uint32_t, std::vector<uint32_t>>()>& shapes_by_story, bool publisher_98_2000) {
  const ByteReader in(quill);
  const std::optional<QuillText> read = quill_text(in);
  if (!read) return {};
  const std::vector<QuillChunk>& chunks = read->chunks;
  const QuillChunk* text = &read->text;
  const QuillChunk* font_list = quill_chunk_named(chunks, "FONT");
  const std::vector<std::string> fonts = font_list ? quill_font_names(in, *font_list) : std::vector<std::string>{};

  // Each run of paragraphs: where it ends in the text, and the list item its style sets.
  struct Run {
    std::size_t end = 0;  // UTF-16 units into the text
    std::optional<ListItem> item;
  };
  const std::size_t text_units = text->length / 2;
  std::vector<Run> runs;
  bool any = false;
  for (const QuillCharacterRun& run : quill_paragraph_runs(in, chunks)) {
    if (run.end < text->offset) continue;
    Run entry{std::min((run.end - text->offset + 1) / 2, text_units), std::nullopt};
    if (run.style < run.table_end) entry.item = list_item_of(in, run.style, run.table_end, fonts, publisher_98_2000);
    any |= entry.item.has_value();
    runs.push_back(std::move(entry));
  }
  if (!any) return {};

  const std::map<uint32_t, std::vector<uint32_t>> shapes = shapes_by_story();
  std::map<uint32_t, StoryLists> out;
  for (const QuillStory& story : read->stories) {
    const auto shown = shapes.find(story.id);
    if (shown == shapes.end()) continue;
    StoryLists lists;
    lists.text = read->units(in, story);
    // Each paragraph takes the style of the run its first unit lies in; runs come in the
    // text's order.
    auto run = runs.begin();
    for (std::size_t at = 0; at < story.length;) {
      const std::size_t unit = story.start + at;
      while (run != runs.end() && run->end <= unit) ++run;
      if (run == runs.end()) break;
      const std::size_t end = std::min(lists.text.find(paragraph_end, at), lists.text.size());
      if (run->item) lists.paragraphs.push_back({at, end, *run->item});
      at = end + 1;
    }
    if (lists.paragraphs.empty()) continue;
    for (const uint32_t shape : shown->second) out[shape] = lists;
  }
  return out;
}

}  // namespace

std::map<uint32_t, StoryLists> read_lists(const std::vector<unsigned char>& quill,
                                          const std::vector<unsigned char>& contents) {
  return lists_by_shape(
      quill, [&] { return shapes_by_story(contents); }, false);
}

std::map<uint32_t, StoryLists> read_bullets(const std::vector<unsigned char>& quill,
                                            const std::map<uint32_t, std::vector<uint32_t>>& shapes_by_story) {
  return lists_by_shape(
      quill, [&] { return shapes_by_story; }, true);
}

std::size_t apply_lists(TextFlow& flow, const StoryLists& story, const std::function<bool(char32_t)>& drawable) {
  // The story's letters, each with the unit it starts at.
  std::vector<std::pair<char32_t, std::size_t>> told;
  const std::u16string& units = story.text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    const std::size_t start = i;
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
    }
    if (compared(c)) told.emplace_back(c, start);
  }
  // The flow's letters, each with its paragraph.
  std::vector<std::pair<char32_t, std::size_t>> drawn;
  for (std::size_t p = 0; p < flow.paragraphs.size(); ++p) {
    for (const TextRun& run : flow.paragraphs[p].runs) {
      for (std::size_t at = 0; at < run.text.size();) {
        const char32_t c = tarvoke::decode_utf8(run.text, at);
        if (compared(c)) drawn.emplace_back(c, p);
      }
    }
  }
  if (told.size() != drawn.size()) return 0;
  for (std::size_t i = 0; i < told.size(); ++i) {
    if (told[i].first != drawn[i].first) return 0;
  }
  // A listed paragraph is the flow's paragraph that holds its first letter; one without a
  // letter shows no label.
  std::vector<std::optional<ListItem>> items(flow.paragraphs.size());
  for (const ListedParagraph& listed : story.paragraphs) {
    const auto first = std::lower_bound(told.begin(), told.end(), listed.start,
                                        [](const auto& letter, std::size_t unit) { return letter.second < unit; });
    if (first == told.end() || first->second >= listed.end) continue;
    const std::size_t paragraph = drawn[static_cast<std::size_t>(first - told.begin())].second;
    if (!items[paragraph]) items[paragraph] = listed.item;
  }
  return put_list_labels(flow, items, drawable);
}

}  // namespace pubserver
