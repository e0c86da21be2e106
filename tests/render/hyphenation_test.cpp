// Automatic hyphenation: where words may be broken, and lines broken there showing a hyphen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/layout/hyphenation.h"
#include "render/layout/text_layout.h"

namespace pubserver {
namespace {

TextFlow one_paragraph(const std::string& text, const std::string& language, double points = 20) {
  TextRun run;
  run.text = text;
  run.style.language = language;
  run.style.font_name = "Verdana";
  run.style.size_points = points;
  Paragraph paragraph;
  paragraph.runs.push_back(run);
  TextFlow flow;
  flow.paragraphs.push_back(paragraph);
  return flow;
}

std::string marked(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, soft_hyphen.size(), soft_hyphen) == 0) {
      out += '=';
      at += soft_hyphen.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

TEST(Hyphenation, MarksWhereWordsMayBreakByTheirLanguagesPatterns) {
  struct Case {
    const char* name;
    std::string text;
    std::string language;
    std::string expected;  // soft hyphens as '='
  };
  const Case cases[] = {
      {"English", "an affordable communication", "en-US", "an af=ford=able com=mu=ni=ca=tion"},
      {"no dictionary for the language: English", "affordable", "tr-TR", "af=ford=able"},
      {"no language: English", "affordable", "", "af=ford=able"},
      {"capitalised", "Subsystems", "en-US", "Sub=sys=tems"},
      {"acronyms and short words stay whole", "HTTP SMDM the table", "en-US", "HTTP SMDM the ta=ble"},
      {"punctuation and digits around words", "(communication), 400V-launcher", "en-US", "(com=mu=ni=ca=tion), 400V-launcher"},
      {"a run of letters longer than any word", std::string(60, 'l'), "en-US", std::string(60, 'l')},
      {"a language tag that is no file name", "affordable", "../../etc/x", "af=ford=able"},
  };
  for (const Case& c : cases) {
    const TextFlow flow = hyphenated(one_paragraph(c.text, c.language));
    EXPECT_EQ(marked(flow.paragraphs[0].runs[0].text), c.expected) << c.name;
  }
  // A run that already holds soft hyphens keeps the document's own.
  const TextFlow own = hyphenated(one_paragraph("af\u00adfordable", "en-US"));
  EXPECT_EQ(marked(own.paragraphs[0].runs[0].text), "af=fordable");
}

TEST(Hyphenation, NonAsciiWordsKeepTheirCharactersWhole) {
  // A place never falls inside a character, and a word whose lower case changes its length
  // in bytes (the Turkish dotted capital I) stays whole.
  const TextFlow flow = hyphenated(one_paragraph("café-communication İstanbulization", "en-US"));
  const std::string text = flow.paragraphs[0].runs[0].text;
  EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
  EXPECT_NE(text.find("İstanbulization"), std::string::npos);
}

// The glyph Pango shows at the end of a line broken at a soft hyphen, or nothing.
struct LineEnd {
  bool at_soft_hyphen = false;
  bool hyphen_drawn = false;
};

std::vector<LineEnd> line_ends(const LaidOutText& text) {
  std::vector<LineEnd> ends;
  for (const PlacedParagraph& paragraph : text.paragraphs) {
    const std::string_view layout_text(pango_layout_get_text(paragraph.layout.get()));
    for (GSList* item = pango_layout_get_lines_readonly(paragraph.layout.get()); item; item = item->next) {
      auto* line = static_cast<PangoLayoutLine*>(item->data);
      const size_t end = static_cast<size_t>(line->start_index + line->length);
      LineEnd line_end;
      line_end.at_soft_hyphen = end >= soft_hyphen.size() && layout_text.substr(end - soft_hyphen.size(), soft_hyphen.size()) == soft_hyphen;
      for (GSList* run_item = line->runs; run_item; run_item = run_item->next) {
        auto* run = static_cast<PangoGlyphItem*>(run_item->data);
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
          const size_t byte = static_cast<size_t>(run->item->offset + run->glyphs->log_clusters[i]);
          if (line_end.at_soft_hyphen && byte == end - soft_hyphen.size()) {
            line_end.hyphen_drawn = run->glyphs->glyphs[i].glyph != PANGO_GLYPH_EMPTY && run->glyphs->glyphs[i].geometry.width > 0;
          }
        }
      }
      ends.push_back(line_end);
    }
  }
  return ends;
}

TEST(Hyphenation, LinesBreakAtSoftHyphensShowingTheHyphenOnlyWhereTheZoneWouldStayEmpty) {
  ContextPtr context = make_text_context();
  const std::string text =
      "Throughout the project, we used a divide-and-conquer approach at the system level, and strictly limited "
      "the interface between the electromechanical subsystems with the software-based subsystems. Following the "
      "same approach, we have also divided the software-based subsystems into two groups, which we named SMDM "
      "subsystems and SP subsystems.";
  const LaidOutText laid_out = lay_out_text(context.get(), hyphenated(one_paragraph(text, "en-US")), 300);
  const std::vector<LineEnd> ends = line_ends(laid_out);
  int broken = 0;
  for (const LineEnd& end : ends) {
    if (!end.at_soft_hyphen) continue;
    ++broken;
    EXPECT_TRUE(end.hyphen_drawn) << "a line broken inside a word ends with a hyphen";
  }
  EXPECT_GT(broken, 0) << "some word is broken across lines";
  EXPECT_LT(broken, static_cast<int>(ends.size()) - 1) << "not every line: only where taking the word whole leaves the zone";

  // At a width where every word fits its line whole without leaving a quarter inch, none is broken.
  const LaidOutText wide = lay_out_text(context.get(), hyphenated(one_paragraph("affordable affordable", "en-US")), 400);
  for (const LineEnd& end : line_ends(wide)) EXPECT_FALSE(end.at_soft_hyphen);
}

}  // namespace
}  // namespace pubserver
