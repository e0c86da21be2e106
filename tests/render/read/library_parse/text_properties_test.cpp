// What the text of a document becomes once libmspub hands it over: cleaned characters, span
// and paragraph styles read from librevenge's property lists, lengths in their units.
#include <gtest/gtest.h>

#include "render/read/library_parse/properties.h"
#include "render/read/library_parse/text_cleanup.h"
#include "render/read/library_parse/text_properties.h"

namespace pubserver {
namespace {

// Each row passes one string through clean_text and compares bytes, so the expected side spells
// out its UTF-8: both kinds of break become U+2028 (e2 80 a8), and bytes that do not decode become
// U+FFFD (ef bf bd).
TEST(CleanText, KeepsWhatPublisherShowsAndDropsTheRest) {
  struct Case {
    const char* name;
    // A std::string, not a char pointer, so that the NUL row can hold three bytes; its constructor
    // is given the length, as it would otherwise stop after the "a".
    std::string input;
    std::string expected;
  };
  // Some literals are split before their "b" because a hex escape takes in every hex digit that
  // follows: "\x85b" would be one escape, not a byte and a letter. In the last row the two bytes
  // left of a three-byte character give one replacement, not two.
  const Case cases[] = {
      {"plain text", "Hello, world", "Hello, world"},
      {"non-Latin text", "\xe6\x97\xa5\xe6\x9c\xac \xd0\x96", "\xe6\x97\xa5\xe6\x9c\xac \xd0\x96"},
      {"field marker 0x06", std::string("page\x06 one"), "page one"},
      {"NUL inside", std::string("a\0b", 3), "ab"},
      {"tab stays", "a\tb", "a\tb"},
      {"CR LF is one break", "a\r\nb", "a\xe2\x80\xa8" "b"},
      {"vertical tab is a break", "a\vb", "a\xe2\x80\xa8" "b"},
      {"C1 control dropped", "a\xc2\x85" "b", "ab"},
      {"noncharacter dropped", "a\xef\xbf\xbf" "b", "ab"},
      {"invalid byte replaced", "a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"truncated sequence replaced", "a\xe6\x97", "a\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clean_text(c.input), c.expected) << c.name;
  }
}

TEST(Lengths, AreReadInTheirOwnUnitsAndGivenInPoints) {
  librevenge::RVNGPropertyList list;
  // librevenge takes a number inserted without a unit as inches, so 0.5 becomes 0.5 * 72 = 36
  // points.
  list.insert("inches", 0.5);
  list.insert("points", 12.0, librevenge::RVNG_POINT);
  // A twip is a twentieth of a point, so 240 of them give the same 12 points as the entry above.
  list.insert("twips", 240.0, librevenge::RVNG_TWIP);
  list.insert("percent", 0.5, librevenge::RVNG_PERCENT);
  list.insert("word", "wide");
  EXPECT_DOUBLE_EQ(*length_points(list, "inches"), 36.0);
  EXPECT_DOUBLE_EQ(*length_points(list, "points"), 12.0);
  EXPECT_DOUBLE_EQ(*length_points(list, "twips"), 12.0);
  EXPECT_FALSE(length_points(list, "percent")) << "a percentage is no length";
  EXPECT_FALSE(length_points(list, "missing"));
  // number() hands back the stored value without looking at its unit, so it reads the percentage
  // that length_points turns down.
  EXPECT_DOUBLE_EQ(*number(list, "percent"), 0.5);
}

TEST(Colours, OnlyWellFormedHexIsAColour) {
  // The byte 0x80 is 128, so green is 128 / 255, slightly more than a half; each channel is
  // divided by 255, not 256.
  EXPECT_EQ(parse_colour("#ff8000"), (Rgb{1.0, 128 / 255.0, 0.0}));
  EXPECT_EQ(parse_colour("#FF8000"), (Rgb{1.0, 128 / 255.0, 0.0}));
  // One digit too few and one too many are both here, so a reader that takes the first six digits
  // and ignores the rest would fail.
  for (const char* bad : {"", "ff8000", "#ff800", "#ff80001", "#gg8000", "red"}) {
    EXPECT_FALSE(parse_colour(bad)) << bad;
  }
}

TEST(SpanStyle, SizeIsMissingWhenTheDocumentGivesNone) {
  // Publisher 97 text may come without a size; the layout then uses its default.
  librevenge::RVNGPropertyList list;
  // The list is not empty, so the missing size is told from the absence of its own property and
  // not from a list with nothing in it.
  list.insert("fo:color", "#000000");
  EXPECT_FALSE(read_span_style(list).size_points);
  // Inches again: 0.1389 * 72 is 10.0008 points, hence the tolerance below.
  list.insert("fo:font-size", 0.1389);
  EXPECT_NEAR(*read_span_style(list).size_points, 10.0, 0.01);
}

TEST(SpanStyle, ReadsSuperscriptsAndSubscripts) {
  struct Case {
    const char* position;
    double rise;
    double size;
  };
  // The first word is the rise and the second the size, both as fractions of one. The words
  // "super" and "sub" stand for a rise of 0.33 up or down, and a missing size becomes 0.58. Text
  // that does not rise keeps its full size, so "0% 50%" gives 1 and not 0.5.
  const Case cases[] = {
      {"50% 67%", 0.5, 0.67}, {"-50% 67%", -0.5, 0.67}, {"super 58%", 0.33, 0.58},
      {"sub", -0.33, 0.58},   {"0% 100%", 0, 1},        {"0% 50%", 0, 1},
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList list;
    list.insert("style:text-position", c.position);
    const SpanStyle style = read_span_style(list);
    EXPECT_NEAR(style.rise, c.rise, 1e-9) << c.position;
    EXPECT_NEAR(style.size_factor, c.size, 1e-9) << c.position;
  }
}

TEST(SpanStyle, ReadsWeightStyleAndDecoration) {
  librevenge::RVNGPropertyList list;
  list.insert("fo:font-weight", "700");
  list.insert("fo:font-style", "italic");
  // The type and the style both bear on the one underline field: "solid" must not turn the double
  // line back into a single one.
  list.insert("style:text-underline-type", "double");
  list.insert("style:text-underline-style", "solid");
  list.insert("fo:text-transform", "uppercase");
  // Language and country come as two properties and are joined by a hyphen into one tag.
  list.insert("fo:language", "en");
  list.insert("fo:country", "GB");
  const SpanStyle style = read_span_style(list);
  EXPECT_TRUE(style.bold);
  EXPECT_TRUE(style.italic);
  EXPECT_EQ(style.underline, SpanStyle::Underline::double_line);
  EXPECT_EQ(style.transform, SpanStyle::Transform::uppercase);
  EXPECT_EQ(style.language, "en-GB");

  // Here the properties are present but say no, which must read the same as leaving them out.
  librevenge::RVNGPropertyList plain;
  plain.insert("fo:font-weight", "normal");
  plain.insert("style:text-underline-style", "none");
  EXPECT_FALSE(read_span_style(plain).bold);
  EXPECT_EQ(read_span_style(plain).underline, SpanStyle::Underline::none);
}

TEST(SpanStyle, ReadsTextEffectsAndUnderlineStyles) {
  struct Case {
    const char* name;
    const char* value;
    bool outline;
    bool shadow;
    SpanStyle::Relief relief;
    SpanStyle::Underline underline;
  };
  using R = SpanStyle::Relief;
  using U = SpanStyle::Underline;
  // Each row sets a single property and checks all four fields, so an effect that leaks into
  // another field shows up. The three dash patterns share one value, dashed.
  const Case cases[] = {
      {"style:text-outline", "true", true, false, R::none, U::none},
      {"style:text-outline", "false", false, false, R::none, U::none},
      {"fo:text-shadow", "1pt 1pt", false, true, R::none, U::none},
      {"fo:text-shadow", "none", false, false, R::none, U::none},
      {"style:font-relief", "embossed", false, false, R::embossed, U::none},
      {"style:font-relief", "engraved", false, false, R::engraved, U::none},
      {"style:text-underline-style", "dotted", false, false, R::none, U::dotted},
      {"style:text-underline-style", "dash", false, false, R::none, U::dashed},
      {"style:text-underline-style", "long-dash", false, false, R::none, U::dashed},
      {"style:text-underline-style", "dot-dot-dash", false, false, R::none, U::dashed},
      {"style:text-underline-style", "wave", false, false, R::none, U::wave},
  };
  for (const Case& c : cases) {
    librevenge::RVNGPropertyList list;
    list.insert(c.name, c.value);
    const SpanStyle style = read_span_style(list);
    EXPECT_EQ(style.outline, c.outline) << c.name << " " << c.value;
    EXPECT_EQ(style.shadow, c.shadow) << c.name << " " << c.value;
    EXPECT_EQ(style.relief, c.relief) << c.name << " " << c.value;
    EXPECT_EQ(style.underline, c.underline) << c.name << " " << c.value;
  }
  // Runs that differ only in an effect stay apart, so each keeps its own.
  TextFlow flow;
  flow.paragraphs.emplace_back();
  SpanStyle shadowed;
  shadowed.shadow = true;
  // The two styles differ in the shadow alone. If append compared styles without it, the texts
  // would join into one run and the count below would be 1.
  flow.append({}, "plain ");
  flow.append(shadowed, "shadowed");
  EXPECT_EQ(flow.paragraphs[0].runs.size(), 2u);
}

TEST(ParagraphStyle, TellsRelativeFromExactLineSpacing) {
  librevenge::RVNGPropertyList relative;
  // A percentage is held as a fraction, so 1.5 means one and a half lines and goes to the factor;
  // points stay unset. Exactly one of the two fields is filled in each half of this test.
  relative.insert("fo:line-height", 1.5, librevenge::RVNG_PERCENT);
  EXPECT_DOUBLE_EQ(*read_paragraph_style(relative).line_height_factor, 1.5);
  EXPECT_FALSE(read_paragraph_style(relative).line_height_points);

  librevenge::RVNGPropertyList exact;
  // Without a unit this is a length in inches, 0.25 * 72 = 18 points, and the factor stays unset.
  exact.insert("fo:line-height", 0.25);
  EXPECT_DOUBLE_EQ(*read_paragraph_style(exact).line_height_points, 18.0);
  EXPECT_FALSE(read_paragraph_style(exact).line_height_factor);
}

TEST(ParagraphStyle, DamagedMarginsAreBounded) {
  librevenge::RVNGPropertyList list;
  list.insert("fo:text-align", "justify");
  // This is 72 thousand million points, which has to come back as no more than 2000. The top
  // margin of -216 points becomes 0, and the alignment beside them is still read.
  list.insert("fo:margin-left", 1.0e9);
  list.insert("fo:margin-top", -3.0);
  const ParagraphStyle style = read_paragraph_style(list);
  EXPECT_EQ(style.align, ParagraphStyle::Align::justify);
  EXPECT_LE(style.margin_left, 2000.0);
  EXPECT_EQ(style.space_before, 0.0);
}

}  // namespace
}  // namespace pubserver
