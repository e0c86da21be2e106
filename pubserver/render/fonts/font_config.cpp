#include "font_config.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <memory>
#include <system_error>

#include "shared_font_files.h"

namespace pubserver {

namespace {

constexpr const char* file_name = "pubserver-fonts.conf";

struct PatternRelease {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternRelease>;

// The thread's own font map, which its fonts' files are read through.
struct FontMapRelease {
  void operator()(PangoFontMap* map) const {
    share_font_files_with(nullptr);
    g_object_unref(map);
  }
};

const FcChar8* fc_text(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

}  // namespace

std::optional<std::filesystem::path> font_substitutes_file() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::filesystem::path folder = program.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / file_name, folder / PUBSERVER_DATA_FROM_PROGRAM / file_name}) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal();
  }
  return std::nullopt;
}

FcConfig* new_font_config() {
  FcConfig* config = FcInitLoadConfig();
  if (!config) return nullptr;
  // A file that fails to parse leaves the system's rules in force: text is still drawn.
  if (const auto ours = font_substitutes_file()) FcConfigParseAndLoad(config, fc_text(ours->c_str()), FcFalse);
  if (!FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

FcConfig* shared_font_config() {
  static FcConfig* const config = [] {
    FcConfig* made = new_font_config();
    // Made fontconfig's current one: each Pango font map calls FcInit on a thread of its own,
    // which otherwise loads the system's configuration a second time (its rules and font
    // lists: some 2 MiB of a small document's memory) that nothing here draws with.
    if (made) FcConfigSetCurrent(made);
    return made;
  }();
  return config;
}

PangoFontMap* shared_font_map() {
  thread_local const std::unique_ptr<PangoFontMap, FontMapRelease> map = [] {
    // Made current first: the font map's FcInit then finds it instead of loading the system's.
    FcConfig* config = shared_font_config();
    PangoFontMap* made = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // A font map without a configuration of its own uses the current one, ours. Setting it
    // anyway would have Pango list every installed font (some 300 KiB) to say it changed.
    if (made && config && FcConfigGetCurrent() != config) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(made), config);
    // Each font file mapped once, for shaping and drawing both.
    if (made) share_font_files_with(made);
    return std::unique_ptr<PangoFontMap, FontMapRelease>(made);
  }();
  return map ? map.get() : pango_cairo_font_map_get_default();
}

namespace {

PatternPtr chosen_pattern(FcConfig* config, std::string_view family, bool bold, bool italic) {
  PatternPtr pattern(FcPatternCreate());
  const std::string name(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_text(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  return PatternPtr(FcFontMatch(config, pattern.get(), &result));
}

}  // namespace

std::string chosen_face(FcConfig* config, std::string_view family, bool bold, bool italic) {
  const PatternPtr match = chosen_pattern(config, family, bold, italic);
  FcChar8* chosen = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &chosen) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(chosen);
}

bool chosen_face_has(FcConfig* config, std::string_view family, char32_t character) {
  const PatternPtr match = chosen_pattern(config, family, false, false);
  FcCharSet* characters = nullptr;
  return match && FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) == FcResultMatch &&
         FcCharSetHasChar(characters, static_cast<FcChar32>(character));
}

}  // namespace pubserver
