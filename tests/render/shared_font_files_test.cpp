// Cairo draws the thread's fonts from the bytes HarfBuzz shapes them with: each face must be
// its own file's, and text must measure as it does when cairo reads the files itself.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>
#include <gtest/gtest.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render/fonts/font_config.h"

namespace pubserver {
namespace {

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// A font of a laid-out line, and what it was made from.
struct FontUsed {
  std::string family;          // the pattern's
  std::string file;
  FT_Face given = nullptr;     // the face cairo was handed, if any
  unsigned int shaped_glyphs;  // in the face HarfBuzz shapes with
};

struct Laid {
  PangoRectangle ink{};
  PangoRectangle logical{};
  std::vector<FontUsed> fonts;
};

// `text` in `description`, laid out with `map` and measured through cairo's glyph extents.
Laid lay_out(PangoFontMap* map, const char* description, const char* text) {
  Laid out;
  std::unique_ptr<PangoContext, ObjectRelease> context(pango_font_map_create_context(map));
  std::unique_ptr<PangoLayout, ObjectRelease> layout(pango_layout_new(context.get()));
  PangoFontDescription* font = pango_font_description_from_string(description);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);
  pango_layout_set_text(layout.get(), text, -1);
  pango_layout_get_extents(layout.get(), &out.ink, &out.logical);
  for (GSList* run = pango_layout_get_line_readonly(layout.get(), 0)->runs; run; run = run->next) {
    PangoFont* used = static_cast<PangoGlyphItem*>(run->data)->item->analysis.font;
    if (!PANGO_IS_FC_FONT(used)) continue;
    const FcPattern* pattern = PANGO_FC_FONT(used)->font_pattern;
    FontUsed entry;
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &value) == FcResultMatch) entry.family = reinterpret_cast<char*>(value);
    if (FcPatternGetString(pattern, FC_FILE, 0, &value) == FcResultMatch) entry.file = reinterpret_cast<char*>(value);
    FcPatternGetFTFace(pattern, FC_FT_FACE, 0, &entry.given);
    entry.shaped_glyphs = hb_face_get_glyph_count(hb_font_get_face(pango_font_get_hb_font(used)));
    out.fonts.push_back(entry);
  }
  return out;
}

// Publisher's fonts as the configuration draws them: TrueType and CFF faces, several faces of
// one family, one file at two sizes.
const char* const descriptions[] = {"Calibri 11", "Gill Sans MT Bold 14", "Gill Sans MT Bold Italic 9",
                                    "Garamond 12", "Garamond 30", "Times New Roman Italic 10", "Courier New 8"};
constexpr const char* sample = "Publisher’s affordable Subsystems, 1234 — fi ffl";

TEST(SharedFontFiles, EachFaceIsItsOwnFileAndMeasuresAsTheFileDoes) {
  PangoFontMap* shared = shared_font_map();
  ASSERT_TRUE(PANGO_IS_FC_FONT_MAP(shared));
  std::vector<Laid> read_once;
  for (const char* description : descriptions) read_once.push_back(lay_out(shared, description, sample));

  // A font map on a thread of its own reads each file through cairo, as Pango leaves it.
  std::vector<Laid> read_twice;
  std::thread([&] {
    std::unique_ptr<PangoFontMap, ObjectRelease> own(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    for (const char* description : descriptions) read_twice.push_back(lay_out(own.get(), description, sample));
  }).join();

  ASSERT_EQ(read_once.size(), read_twice.size());
  for (std::size_t i = 0; i < read_once.size(); ++i) {
    SCOPED_TRACE(descriptions[i]);
    const Laid& once = read_once[i];
    const Laid& twice = read_twice[i];
    EXPECT_EQ(once.ink.x, twice.ink.x);
    EXPECT_EQ(once.ink.y, twice.ink.y);
    EXPECT_EQ(once.ink.width, twice.ink.width);
    EXPECT_EQ(once.ink.height, twice.ink.height);
    EXPECT_EQ(once.logical.width, twice.logical.width);
    EXPECT_EQ(once.logical.height, twice.logical.height);
    ASSERT_FALSE(once.fonts.empty());
    ASSERT_EQ(once.fonts.size(), twice.fonts.size());
    for (std::size_t f = 0; f < once.fonts.size(); ++f) {
      const FontUsed& used = once.fonts[f];
      SCOPED_TRACE(used.file);
      EXPECT_EQ(used.file, twice.fonts[f].file);
      EXPECT_EQ(twice.fonts[f].given, nullptr);
      ASSERT_NE(used.given, nullptr) << "cairo reads this font's file a second time";
      EXPECT_EQ(used.family, used.given->family_name);
      EXPECT_EQ(static_cast<FT_Long>(used.shaped_glyphs), used.given->num_glyphs);
    }
  }
  // One face for a file, whatever the size: Garamond 12 and 30.
  ASSERT_FALSE(read_once[3].fonts.empty());
  ASSERT_FALSE(read_once[4].fonts.empty());
  EXPECT_EQ(read_once[3].fonts[0].given, read_once[4].fonts[0].given);
}

}  // namespace
}  // namespace pubserver
