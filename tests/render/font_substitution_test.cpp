// Fonts that Publisher documents name, and the faces they are drawn with here.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "render/fonts/font_config.h"
#include "render/layout/font_substitution.h"
#include "render/layout/text_layout.h"
#include "render/read/library_parse/embedded_fonts.h"

namespace pubserver {
namespace {

struct ConfigRelease {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigRelease>;

// What fontconfig gives for a pattern of one family: the face's family and weight.
struct Match {
  std::string family;
  int weight = 0;
};

Match match(FcConfig* config, const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pattern, &result);
  Match out;
  FcChar8* name = nullptr;
  if (found && FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch) out.family = reinterpret_cast<char*>(name);
  if (found) FcPatternGetInteger(found, FC_WEIGHT, 0, &out.weight);
  if (found) FcPatternDestroy(found);
  FcPatternDestroy(pattern);
  return out;
}

bool installed(FcConfig* config, const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(FontSubstitution, OurFileIsFoundBesideTheProgram) {
  const auto file = font_substitutes_file();
  ASSERT_TRUE(file) << "pubserver-fonts.conf is not beside the test program";
  EXPECT_EQ(file->filename(), "pubserver-fonts.conf");
}

// The family as Publisher names it, and the face fontconfig gives with our file loaded: the
// metric twin where there is one, else the closest face in width and kind; a family installed
// here is itself. `family` is the face's family or, ending in '*', its start.
TEST(FontSubstitution, FontconfigGivesTheFacesOurFileNames) {
  ConfigPtr config(new_font_config());
  ASSERT_TRUE(config);
  struct Case {
    const char* publisher_name;
    const char* family;
  };
  const Case cases[] = {
      {"Roboto", "Roboto"},
      {"Calibri", "Carlito"},
      {"Cambria", "Caladea"},
      {"Arial", "Liberation Sans"},
      {"ARIAL", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"Arial Narrow", "Nimbus Sans Narrow"},
      {"Century Gothic", "URW Gothic"},
      {"Book Antiqua", "P052"},
      {"Century Schoolbook", "C059"},
      {"Symbol", "Liberation Serif"},
      {"Garamond", "EB Garamond*"},
      {"Corbel", "Carlito"},
      {"Gill Sans MT", "Carlito"},
      {"Constantia", "Caladea"},
      {"Verdana", "DejaVu Sans"},
      {"Tahoma", "DejaVu Sans*"},
      {"Georgia", "DejaVu Serif*"},
      {"Franklin Gothic Book", "Liberation Sans"},
      {"Franklin Gothic Demi", "Roboto"},
      {"Franklin Gothic Heavy", "Roboto"},
      {"Gill Sans Ultra Bold", "DejaVu Sans"},
      {"Calibri Light", "Carlito"},
      {"Tw Cen MT", "Nimbus Sans Narrow"},
      {"Bauhaus 93", "Roboto"},
      {"Bradley Hand ITC", "Comic Neue"},
      {"Viner Hand ITC", "Comic Neue"},
      {"Algerian", "C059"},
      {"Magneto", "Z003"},
      {"Comic Sans MS", "Comic Neue"},
      {"Microsoft YaHei", "Noto Sans CJK SC"},
      {"Microsoft YaHei UI", "Noto Sans CJK SC"},
      {"Microsoft JhengHei", "Noto Sans CJK TC"},
      {"PMingLiU", "Noto Serif CJK TC"},
      {"Batang", "Noto Serif CJK KR"},
      {"FontAwesome", "FontAwesome"},
      {"Wingdings", "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    const std::string expected = c.family;
    const std::string chosen = chosen_face(config.get(), c.publisher_name);
    if (expected.back() == '*') {
      EXPECT_TRUE(starts_with(chosen, expected.substr(0, expected.size() - 1))) << c.publisher_name << " -> " << chosen;
    } else {
      EXPECT_EQ(chosen, expected) << c.publisher_name;
    }
    EXPECT_EQ(match(config.get(), c.publisher_name).family, chosen) << c.publisher_name;
  }
}

// Families nobody named are left to fontconfig's own rules, which know a serif from a sans.
TEST(FontSubstitution, UnnamedFamiliesGetFontconfigsFaceOfTheirKind) {
  ConfigPtr config(new_font_config());
  ASSERT_TRUE(config);
  const std::string sans = chosen_face(config.get(), "sans-serif");
  const std::string serif = chosen_face(config.get(), "serif");
  ASSERT_NE(sans, serif);
  EXPECT_EQ(chosen_face(config.get(), "Foo Sans"), sans);
  EXPECT_EQ(chosen_face(config.get(), "Bookman"), "URW Bookman");
  EXPECT_EQ(chosen_face(config.get(), "Nimbus Roman"), "Nimbus Roman");
}

// A name that is a weight of a family is drawn in that weight where the face drawn has it:
// Heavy as black, Demi and the other heavy names as bold, Light as light or, where the face
// has no light weight (Carlito), as regular, never bold.
TEST(FontSubstitution, NamesOfAWeightAreDrawnInIt) {
  ConfigPtr config(new_font_config());
  ASSERT_TRUE(config);
  for (const char* name : {"Arial Black", "Franklin Gothic Demi", "Impact", "Elephant", "Gill Sans Ultra Bold"}) {
    EXPECT_GE(match(config.get(), name).weight, FC_WEIGHT_BOLD) << name;
  }
  for (const char* name : {"Franklin Gothic Heavy", "Bauhaus 93"}) {
    EXPECT_GE(match(config.get(), name).weight, FC_WEIGHT_BLACK) << name;
  }
  EXPECT_LT(match(config.get(), "Arial").weight, FC_WEIGHT_BOLD);
  EXPECT_LE(match(config.get(), "Calibri Light").weight, FC_WEIGHT_REGULAR);
  EXPECT_LT(match(config.get(), "Calibri Light").weight, match(config.get(), "Franklin Gothic Demi").weight);
}

// How wide a line of text is in the face the family is drawn with, in widths of the same
// line in Arial's twin.
double width_against_arial(PangoContext* context, const char* family, bool bold = false) {
  const auto width = [&](const char* name, bool heavy) {
    LayoutPtr layout(pango_layout_new(context));
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, name);
    pango_font_description_set_absolute_size(font, 100 * PANGO_SCALE);
    if (heavy) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    pango_layout_set_text(layout.get(), "The quick brown fox jumps over the lazy dog 0123456789", -1);
    int pixels = 0;
    pango_layout_get_pixel_size(layout.get(), &pixels, nullptr);
    return static_cast<double>(pixels);
  };
  return width(family, bold) / width("Arial", false);
}

// A title set in a display face fits its box only in a face about as wide: each family is
// drawn within the band the named face's own widths put it in (against Arial), which a
// fall-back to fontconfig's default sans (Noto Sans, 1.05; DejaVu Sans, 1.13) or to a serif
// of another width leaves.
TEST(FontSubstitution, DisplayFacesAreDrawnAsWideAsTheNamedFace) {
  const ContextPtr context = make_text_context();
  ASSERT_TRUE(context);
  struct Case {
    const char* family;
    double narrowest;
    double widest;
  };
  const Case cases[] = {
      {"Calibri Light", 0.86, 0.95},
      {"Tw Cen MT", 0.78, 0.92},
      {"Franklin Gothic Demi", 0.94, 1.04},
      {"Franklin Gothic Heavy", 0.96, 1.08},
      {"Gill Sans Ultra Bold", 1.18, 1.40},
      {"Bauhaus 93", 0.90, 1.04},
      {"Bradley Hand ITC", 0.86, 1.00},
      {"Viner Hand ITC", 0.90, 1.12},
      {"Georgia", 1.00, 1.10},
  };
  for (const Case& c : cases) {
    const double width = width_against_arial(context.get(), c.family);
    EXPECT_GE(width, c.narrowest) << c.family;
    EXPECT_LE(width, c.widest) << c.family;
  }
  // A bold run of a light name is bold, as Publisher draws it.
  EXPECT_GT(width_against_arial(context.get(), "Calibri Light", true),
            width_against_arial(context.get(), "Calibri Light"));
}

// Text in a face of capitals only is set in capitals, in whatever case it was written, as the
// face itself shows it: a title in Algerian fills its line as Publisher's does, in a face that
// has lowercase letters of its own.
TEST(FontSubstitution, FacesOfCapitalsOnlySetTheirTextInCapitals) {
  for (const char* name : {"Algerian", "ALGERIAN", " Castellar ", "Stencil", "Felix Titling", "Perpetua Titling MT"}) {
    EXPECT_TRUE(capitals_only(name)) << name;
  }
  for (const char* name : {"Perpetua", "Algerian Bold", "Times New Roman", ""}) EXPECT_FALSE(capitals_only(name)) << name;
  const ContextPtr context = make_text_context();
  ASSERT_TRUE(context);
  const auto width = [&](const char* font, const char* text) {
    TextFlow flow;
    SpanStyle style;
    style.font_name = font;
    style.size_points = 40;
    flow.append(style, text);
    const LaidOutText laid = lay_out_text(context.get(), flow, 2000);
    int pixels = 0;
    if (!laid.paragraphs.empty()) pango_layout_get_pixel_size(laid.paragraphs[0].layout.get(), &pixels, nullptr);
    return pixels;
  };
  EXPECT_EQ(width("Algerian", "Welcome home"), width("Algerian", "WELCOME HOME"));
  EXPECT_GT(width("Algerian", "Welcome home"), width("C059", "Welcome home"));
  EXPECT_EQ(width("C059", "Welcome home"), width("Century Schoolbook", "Welcome home")) << "other faces keep their case";
}

// A face our file names that is not installed silently falls back to another, which is the very
// re-wrapping the file exists to prevent: scripts/setup.sh must install every one.
TEST(FontSubstitution, EveryFaceOurFileNamesIsInstalled) {
  const auto file = font_substitutes_file();
  ASSERT_TRUE(file);
  std::ifstream in(*file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ConfigPtr config(new_font_config());
  ASSERT_TRUE(config);
  const std::regex accepted("<accept>(.*?)</accept>");
  const std::regex family("<family>([^<]*)</family>");
  int faces = 0;
  for (std::sregex_iterator list(text.begin(), text.end(), accepted), end; list != end; ++list) {
    const std::string families = (*list)[1];
    for (std::sregex_iterator one(families.begin(), families.end(), family); one != end; ++one) {
      const std::string name = (*one)[1];
      ++faces;
      EXPECT_TRUE(installed(config.get(), name)) << name << " is not installed";
    }
  }
  EXPECT_GT(faces, 0);
}

TEST(FontSubstitution, PangoIsAskedForTheDocumentsNameWhenItIsOneFamily) {
  struct Case {
    std::string name;
    const char* family;
  };
  const Case cases[] = {
      {"Calibri", "Calibri"},
      {"  Times New Roman ", "Times New Roman"},
      // A comma would split the name into two families; control characters are no name.
      {"Evil, Sans", "sans-serif"},
      {"Bad\x01Name", "sans-serif"},
      {"", "sans-serif"},
      {std::string(65, 'a'), "sans-serif"},
  };
  for (const Case& c : cases) EXPECT_EQ(font_family(c.name), c.family) << c.name;
}

// An Embedded OpenType value: the fixed header (sizes, version, flags, magic number), a
// stretch of names, then the font as its last part.
std::vector<unsigned char> eot(const std::vector<unsigned char>& font, uint32_t flags, uint32_t claimed_font_size = 0,
                               uint16_t magic = 0x504c, std::optional<uint32_t> claimed_total = std::nullopt) {
  std::vector<unsigned char> out(82 + 16, 0xee);
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  const auto total = static_cast<uint32_t>(out.size() + font.size());
  put32(0, claimed_total.value_or(total));
  put32(4, claimed_font_size ? claimed_font_size : static_cast<uint32_t>(font.size()));
  put32(8, 0x00020002);
  put32(12, flags);
  out[34] = static_cast<unsigned char>(magic & 0xff);
  out[35] = static_cast<unsigned char>(magic >> 8);
  for (unsigned char byte : font) out.push_back(flags & 0x10000000 ? byte ^ 0x50 : byte);
  return out;
}

TEST(EmbeddedFonts, TheFontIsTakenFromItsEmbeddedOpenTypeValue) {
  const std::vector<unsigned char> truetype = {0x00, 0x01, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x80,
                                               0x00, 0x03, 0x00, 0x40, 't', 'a', 'b', 'l'};
  struct Case {
    const char* name;
    std::vector<unsigned char> value;
    bool taken;
  };
  std::vector<unsigned char> cut_short = eot(truetype, 0);
  cut_short.resize(cut_short.size() - 1);
  std::vector<unsigned char> not_a_font = truetype;
  not_a_font[0] = 0x7f;
  const Case cases[] = {
      {"plain", eot(truetype, 0), true},
      {"encrypted with Publisher's key", eot(truetype, 0x10000020), true},
      {"compressed", eot(truetype, 0x4), false},
      {"a wrong magic number", eot(truetype, 0, 0, 0x1234), false},
      {"cut short", cut_short, false},
      {"a font size beyond the header", eot(truetype, 0, 0x7fffffff), false},
      // A total smaller than the fixed header once made the font's start wrap around.
      {"a total of nothing", eot(truetype, 0, 0x75000000, 0x504c, 0), false},
      {"a total shorter than the header", eot(truetype, 0, 16, 0x504c, 40), false},
      {"not a font", eot(not_a_font, 0), false},
      {"only a header", std::vector<unsigned char>(40, 0), false},
  };
  for (const Case& c : cases) {
    const auto font = font_from_eot(c.value.data(), c.value.size());
    ASSERT_EQ(font.has_value(), c.taken) << c.name;
    if (font) {
      EXPECT_EQ(*font, truetype) << c.name;
    }
  }
  EXPECT_FALSE(font_from_eot(nullptr, 0));
}

}  // namespace
}  // namespace pubserver
