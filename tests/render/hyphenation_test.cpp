// Automatic hyphenation: where a word may be broken, and which lines Publisher would break in a
// word, showing a hyphen, with the flow's own positions kept for the text that runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "render/layout/hyphenation.h"
#include "render/layout/hyphenation_patterns.h"
#include "render/layout/text_layout.h"

namespace pubserver {
namespace {

// `word` with '=' at each place.
std::string marked(const std::string& word, const std::vector<size_t>& places) {
  std::string out;
  size_t from = 0;
  for (const size_t place : places) {
    out += word.substr(from, place - from) + '=';
    from = place;
  }
  return out + word.substr(from);
}

TEST(Hyphenation, AWordMayBreakWhereItsLanguagesPatternsSay) {
  struct Case {
    const char* name;
    std::string word;
    std::string language;
    std::string expected;
  };
  const Case cases[] = {
      {"English", "communication", "en-US", "com=mu=ni=ca=tion"},
      {"no dictionary for the language: English", "affordable", "tr-TR", "af=ford=able"},
      {"no language: English", "affordable", "", "af=ford=able"},
      {"capitalised", "Subsystems", "en-US", "Sub=sys=tems"},
      {"an acronym", "HTTPS", "en-US", "HTTPS"},
      {"a short word", "data", "en-US", "data"},
      {"not only letters", "400Volts", "en-US", "400Volts"},
      {"a run of letters longer than any word", std::string(60, 'l'), "en-US", std::string(60, 'l')},
      {"a language tag that is no file name", "affordable", "../../etc/x", "af=ford=able"},
      // A word whose lower case changes its length in bytes (the Turkish dotted capital I).
      {"a lower case of another length", "İstanbulization", "en-US", "İstanbulization"},
      // Places are counted in bytes: a letter of two before one moves it by two.
      {"a letter of two bytes", "naïveness", "en-US", "naïve=ness"},
      {"a ligature of three bytes", "reﬂection", "en-US", "re=ﬂec=tion"},
  };
  for (const Case& c : cases) EXPECT_EQ(marked(c.word, hyphenation_places(c.word, c.language)), c.expected) << c.name;
  // Never inside a character.
  const std::string word = "communicaté";
  for (const size_t place : hyphenation_places(word, "en-US")) {
    EXPECT_NE(static_cast<unsigned char>(word[place]) & 0xc0, 0x80) << place;
  }
}

// Debian's own dictionaries, where installed (scripts/setup.sh installs them): German's has
// two levels, its compound words' joints first.
TEST(Hyphenation, EachLanguageIsBrokenByItsOwnDictionary) {
  struct Case {
    const char* dictionary;
    std::string word;
    std::string language;
    std::string expected;
  };
  const Case cases[] = {
      {"hyph_de_DE.dic", "Fokusgruppe", "de-DE", "Fo=kus=grup=pe"},
      {"hyph_de_DE.dic", "Datenschutzbeauftragter", "de-AT", "Da=ten=schutz=be=auf=trag=ter"},
      {"hyph_fr.dic", "anticonstitutionnellement", "fr-FR", "an=ti=cons=ti=tu=tion=nel=le=ment"},
      {"hyph_nl_NL.dic", "ziekenhuis", "nl-NL", "zie=ken=huis"},
      {"hyph_es_ES.dic", "comunicación", "es-ES", "co=mu=ni=ca=ción"},
  };
  bool any = false;
  for (const Case& c : cases) {
    if (!std::filesystem::exists(std::filesystem::path("/usr/share/hyphen") / c.dictionary)) continue;
    any = true;
    EXPECT_EQ(marked(c.word, hyphenation_places(c.word, c.language)), c.expected) << c.language;
  }
  if (!any) GTEST_SKIP() << "no hyphen-de, hyphen-fr, hyphen-nl or hyphen-es installed";
}

// Dictionaries as the hyphen-* packages write them, parsed into patterns, and the places
// those patterns give.
TEST(HyphenationPatterns, ADictionaryIsReadAsItsFileSays) {
  struct Case {
    const char* name;
    std::string dictionary;
    std::string word;
    std::string expected;  // the word marked; "unread" where the dictionary is not taken
  };
  const std::string latin1_umlaut = "\xfc";  // ü in ISO8859-1
  const Case cases[] = {
      {"the highest value at a place wins, an odd one breaks", "UTF-8\na1b\nxa2b\nc1d\n", "xxabcdxx", "xxabc=dxx"},
      {"a dot stands for the word's end", "UTF-8\n.ab1\n1bc.\n", "abcabc", "ab=ca=bc"},
      {"the shortest parts default to two letters", "UTF-8\na1b\n", "babababab", "ba=ba=ba=bab"},
      {"the shortest parts as the file sets them", "UTF-8\nLEFTHYPHENMIN 3\nRIGHTHYPHENMIN 4\na1b\n", "babababab", "baba=babab"},
      {"shortest parts counted in letters, not bytes", "UTF-8\nLEFTHYPHENMIN 3\n1ü1\n", "aüaüa", "aüa=üa"},
      {"comments and carriage returns", "UTF-8\r\n% a1b\r\nb1c\r\n", "aabbcc", "aabb=cc"},
      {"two levels: a compound's joints, then each part's syllables", "UTF-8\nb1b\nNEXTLEVEL\nc1c\n", "abbccd", "ab=bc=cd"},
      {"a part's syllables keep the compound's shortest parts from its joint",
       "UTF-8\nCOMPOUNDLEFTHYPHENMIN 3\nb1b\nNEXTLEVEL\nc1c\n", "abbccd", "ab=bccd"},
      {"the word's shortest parts hold at a joint", "UTF-8\nb1b\nNEXTLEVEL\nc1c\n", "bbcccc", "bbc=c=cc"},
      {"a word without joints is one part", "UTF-8\nx1x\nNEXTLEVEL\nc1c\n", "abccd", "abc=cd"},
      {"a first level that changes letters keeps its words whole", "UTF-8\nb1b/b=b,1,2\nNEXTLEVEL\nc1c\n", "abbccd",
       "abbccd"},
      {"no compound level: no joints", "UTF-8\nNEXTLEVEL\nb1b\n", "abbccd", "ab=bccd"},
      {"a pattern that changes letters keeps its words whole", "UTF-8\nb1b\nc1c/c=c,1,2\n", "abbccd", "abbccd"},
      {"but not words it does not match", "UTF-8\nb1b\nc1c/c=c,1,2\n", "abbdd", "ab=bdd"},
      {"a dictionary in ISO8859-1", "ISO8859-1\n1" + latin1_umlaut + "1\n", "aaüaa", "aa=ü=aa"},
      {"a character set GLib does not know", "KLINGON-8\na1b\n", "aabb", "unread"},
      {"a character set that is no name", "../x\na1b\n", "aabb", "unread"},
      {"no patterns", "UTF-8\nLEFTHYPHENMIN 2\n", "aabb", "unread"},
      {"nothing", "", "aabb", "unread"},
  };
  for (const Case& c : cases) {
    const std::optional<HyphenationPatterns> patterns = HyphenationPatterns::parse(c.dictionary);
    EXPECT_EQ(patterns ? marked(c.word, patterns->places(c.word)) : "unread", c.expected) << c.name;
  }
}

Paragraph paragraph_of(const std::string& text, ParagraphStyle::Align align = ParagraphStyle::Align::left) {
  TextRun run;
  run.text = text;
  run.style.language = "en-US";
  run.style.font_name = "Verdana";
  run.style.size_points = 20;
  Paragraph paragraph;
  paragraph.style.align = align;
  paragraph.runs.push_back(run);
  return paragraph;
}

// `text` with '=' for each soft hyphen; built a character at a time (GCC 12's Release build
// takes string::replace here for an overlapping copy).
std::string with_marks(const std::string& text) {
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

TEST(Hyphenation, AWordIsBrokenOnlyWhereTakingItWholeWouldLeaveTheZoneEmpty) {
  const ContextPtr context = make_text_context();
  // At 20 points, "communication" takes some 155 points: carried whole to the next line, it
  // leaves most of a 165-point line empty after "a".
  const HyphenatedParagraph broken = hyphenate(context.get(), paragraph_of("a communication of ours"), 165, 0);
  ASSERT_EQ(broken.soft_hyphens.size(), 1u);
  const std::string text = broken.paragraph.runs[0].text;
  EXPECT_EQ(text.compare(broken.soft_hyphens[0], soft_hyphen.size(), soft_hyphen), 0);
  EXPECT_EQ(with_marks(text).substr(0, 4), "a co") << with_marks(text);
  // Justified text is broken the same way: justification only spreads a line.
  EXPECT_EQ(hyphenate(context.get(), paragraph_of("a communication of ours", ParagraphStyle::Align::justify), 165, 0)
                .paragraph.runs[0]
                .text,
            text);

  // Each layout is paid for out of a budget of bytes; a spent one leaves words whole.
  size_t budget = size_t{1} << 20;
  EXPECT_EQ(hyphenate(context.get(), paragraph_of("a communication of ours"), 165, 0, nullptr, &budget).soft_hyphens.size(), 1u);
  EXPECT_LT(budget, size_t{1} << 20);
  size_t spent = 0;
  EXPECT_TRUE(hyphenate(context.get(), paragraph_of("a communication of ours"), 165, 0, nullptr, &spent).soft_hyphens.empty());

  struct Whole {
    const char* name;
    std::string text;
    double width;
  };
  const Whole whole[] = {
      {"no part of the word fits the line before", "abcdefgh communication", 130},
      {"a line a line break ends", "a\u2028communication of ours", 200},
      {"an acronym carried whole", "a COMMUNICATION of ours", 200},
      {"a word too short to break", "a data of ours", 60},
  };
  for (const Whole& c : whole) {
    const HyphenatedParagraph kept = hyphenate(context.get(), paragraph_of(c.text), c.width, 0);
    EXPECT_TRUE(kept.soft_hyphens.empty()) << c.name << ": " << with_marks(kept.paragraph.runs[0].text);
    EXPECT_EQ(kept.paragraph.runs[0].text, c.text) << c.name;
  }
}

// Each line is tried with its word alone, not with the whole paragraph: a hyphen taken so must
// end a line of the paragraph laid out whole, on later lines too, with a first line indented
// or hanging, and across runs of other sizes.
TEST(Hyphenation, AHyphenTakenOnAnyLineEndsThatLineOfTheWholeParagraph) {
  const ContextPtr context = make_text_context();
  const std::string text = "a communication of ours and a communication of theirs or a communication of nobody";
  Paragraph two_sizes = paragraph_of("a communication of ours and a ");
  two_sizes.runs.push_back(two_sizes.runs[0]);
  two_sizes.runs[1].text = "communication of theirs or a communication of nobody";
  two_sizes.runs[1].style.size_points = 14;
  struct Case {
    const char* name;
    Paragraph paragraph;
    double first_line_indent;
  };
  const Case cases[] = {
      {"no indent", paragraph_of(text), 0},
      {"first line indented", paragraph_of(text), 60},
      {"hanging", paragraph_of(text), -60},
      {"two sizes", two_sizes, 0},
      {"justified, hanging", paragraph_of(text, ParagraphStyle::Align::justify), -30},
  };
  for (const Case& c : cases) {
    TextFlow flow;
    flow.paragraphs.push_back(c.paragraph);
    flow.paragraphs[0].style.first_line_indent = c.first_line_indent;
    flow.paragraphs[0].style.margin_left = c.first_line_indent < 0 ? -c.first_line_indent : 0;
    const LaidOutText laid = lay_out_text(context.get(), flow, 165);
    ASSERT_EQ(laid.paragraphs.size(), 1u) << c.name;
    const PlacedParagraph& placed = laid.paragraphs[0];
    EXPECT_GE(placed.soft_hyphens.size(), 2u) << c.name << ": a hyphen beyond the first line";
    PangoLayout* layout = placed.layout.get();
    for (const size_t hyphen : placed.soft_hyphens) {
      bool ends_a_line = false;
      for (int i = 0; i < pango_layout_get_line_count(layout); ++i) {
        const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        ends_a_line = ends_a_line || static_cast<size_t>(line->start_index + line->length) == hyphen + soft_hyphen.size();
      }
      EXPECT_TRUE(ends_a_line) << c.name << ": the hyphen at byte " << hyphen << " of " << pango_layout_get_text(layout);
    }
  }
}

TEST(Hyphenation, ABrokenLineShowsAHyphenAndTextRunningOnStartsWhereTheFlowSays) {
  const ContextPtr context = make_text_context();
  TextFlow flow;
  flow.paragraphs.push_back(paragraph_of("a communication of ours and a communication of theirs"));
  const LaidOutText laid = lay_out_text(context.get(), flow, 165);
  ASSERT_EQ(laid.paragraphs.size(), 1u);
  ASSERT_FALSE(laid.paragraphs[0].soft_hyphens.empty());
  // The first line ends in the word, with a hyphen drawn.
  PangoLayout* layout = laid.paragraphs[0].layout.get();
  const PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
  EXPECT_EQ(static_cast<size_t>(first->start_index + first->length), laid.paragraphs[0].soft_hyphens[0] + soft_hyphen.size());
  PangoRectangle logical;
  pango_layout_line_get_extents(const_cast<PangoLayoutLine*>(first), nullptr, &logical);
  EXPECT_GT(static_cast<double>(logical.width) / PANGO_SCALE, 70) << "'a co' and a hyphen, not 'a' alone";

  // Cut after the first line: the text that runs on is the flow's, from the word's second part,
  // though the layout holds added hyphens before it.
  const double line_height = static_cast<double>(logical.height) / PANGO_SCALE;
  const PositionedText placed = position_text(lay_out_text(context.get(), flow, 165), 0, 0, line_height * 2.2);
  EXPECT_EQ(placed.lines.size(), 2u);
  const auto& cut = placed.overflow;
  ASSERT_TRUE(cut.has_value());
  const TextFlow rest = flow.tail_from(*cut);
  ASSERT_FALSE(rest.paragraphs.empty());
  // The third line is the first cut off.
  const PangoLayoutLine* third = pango_layout_get_line_readonly(layout, 2);
  ASSERT_NE(third, nullptr);
  const std::string runs_on = with_marks(pango_layout_get_text(layout) + third->start_index);
  std::string expected;
  for (const char c : runs_on) {
    if (c != '=') expected += c;
  }
  EXPECT_EQ(rest.paragraphs[0].runs[0].text, expected);
}

}  // namespace
}  // namespace pubserver
