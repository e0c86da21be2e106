/*
 * Unwraps an embedded font to its plain bytes, puts them in a memory file and lets fontconfig say
 * which families it holds. Only a font that answers to the document's name for it joins the
 * object's own fontconfig configuration, which the Pango font map then lays out text from.
 * Configuration and map are made when the first such font arrives and shared by later ones. The
 * lookups by name and by character rest on what accepted fonts left behind.
 */
#include "embedded_fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "render/fonts/font_config.h"

namespace pubserver {

namespace {

// The fixed part of an Embedded OpenType header, up to its magic number.
constexpr std::size_t eot_magic_offset = 34;
constexpr uint16_t eot_magic = 0x504c;
constexpr std::size_t eot_fixed_header = 82;
constexpr uint32_t eot_compressed = 0x4;
constexpr uint32_t eot_xor_encrypted = 0x10000000;
constexpr unsigned char eot_xor_key = 0x50;

uint32_t le32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

uint32_t be32(const unsigned char* at) {
  return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
         (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A single write may take fewer bytes than asked, so it goes on from where the last one stopped.
bool write_all(int fd, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::optional<std::vector<unsigned char>> font_from_eot(const unsigned char* data, std::size_t size) {
  if (!data || size < eot_fixed_header) return std::nullopt;
  const uint32_t eot_size = le32(data);
  const uint32_t font_size = le32(data + 4);
  const uint32_t flags = le32(data + 12);
  if (static_cast<uint16_t>(data[eot_magic_offset] | (data[eot_magic_offset + 1] << 8)) != eot_magic) {
    return std::nullopt;
  }
  // The font is the value's last part: the names and strings between vary by version.
  if (eot_size > size || eot_size < eot_fixed_header) return std::nullopt;
  // The total is at least 82 here, so the subtraction cannot wrap; the lower bound leaves enough
  // bytes for the version read below.
  if (font_size < 12 || font_size > eot_size - eot_fixed_header) return std::nullopt;
  if (flags & eot_compressed) return std::nullopt;
  // Counted back from the end: with a total of 1000 and a font of 800, bytes 200 to 999 are taken.
  std::vector<unsigned char> font(data + (eot_size - font_size), data + eot_size);
  if (flags & eot_xor_encrypted) {
    for (unsigned char& byte : font) byte ^= eot_xor_key;
  }
  // An sfnt: TrueType outlines (1.0 or 'true') or CFF ('OTTO').
  const uint32_t version = be32(font.data());
  // Checked after the XOR is undone, since the version is scrambled along with the rest.
  if (version != 0x00010000 && version != 0x74727565 && version != 0x4f54544f) return std::nullopt;
  return font;
}

// The descriptors are closed last, because the configuration knows the fonts by paths that go
// through them.
EmbeddedFonts::~EmbeddedFonts() {
  if (font_map_) g_object_unref(font_map_);
  if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
  if (characters_) FcCharSetDestroy(static_cast<FcCharSet*>(characters_));
  for (const int fd : files_) ::close(fd);
}

bool EmbeddedFonts::add(std::string_view name, const unsigned char* eot, std::size_t size) {
  if (name.empty()) return false;
  const auto font = font_from_eot(eot, size);
  if (!font) return false;
  const int fd = ::memfd_create("embedded-font", MFD_CLOEXEC);
  if (fd < 0) return false;
  // Gives fontconfig, which wants a file name, a way to the memory file: descriptor 7 becomes
  // /proc/self/fd/7, which leads to it only while the descriptor stays open.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Which families fontconfig sees in it: text asks for the document's name of the font.
  int faces = 0;
  // A failed write leaves no pattern, so no family matches and the font is turned away below.
  // Opening the path starts at the file's beginning, so the descriptor need not be rewound after
  // writing.
  FcPattern* pattern = write_all(fd, *font) ? FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0,
                                                               nullptr, &faces)
                                            : nullptr;
  bool named = false;
  FcChar8* family = nullptr;
  // A font can list several family names, for instance one per language; one match is enough,
  // whatever its case.
  for (int i = 0; pattern && FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    named = named || lower(reinterpret_cast<const char*>(family)) == lower(name);
  }
  FcCharSet* font_characters = nullptr;
  // The set found belongs to the pattern, which is destroyed next, so a reference of its own is
  // taken; every way out from here has to release it.
  FcCharSet* characters = pattern && FcPatternGetCharSet(pattern, FC_CHARSET, 0, &font_characters) == FcResultMatch
                              ? FcCharSetCopy(font_characters)
                              : nullptr;
  if (pattern) FcPatternDestroy(pattern);
  if (!named) {
    if (characters) FcCharSetDestroy(characters);
    ::close(fd);
    return false;
  }
  if (!config_) config_ = new_font_config();
  // The FreeType kind is asked for because the calls at the end need a map built on fontconfig.
  if (!font_map_) font_map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  auto* config = static_cast<FcConfig*>(config_);
  if (!config || !font_map_ || !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
    if (characters) FcCharSetDestroy(characters);
    ::close(fd);
    return false;
  }
  if (characters) {
    if (!characters_) characters_ = FcCharSetCreate();
    if (characters_) FcCharSetMerge(static_cast<FcCharSet*>(characters_), characters, nullptr);
    FcCharSetDestroy(characters);
  }
  // The file is read again whenever a size or style of the font is first drawn.
  files_.push_back(fd);
  // Recorded only once fontconfig has accepted the file, so a refused font is never reported as
  // present.
  families_.insert(lower(name));
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(font_map_), config);
  // The map may have cached matches from before this font was added; this makes it drop them.
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(font_map_));
  return true;
}

bool EmbeddedFonts::has(std::string_view name) const { return families_.count(lower(name)) > 0; }

// False until a font with a readable character set has been taken.
bool EmbeddedFonts::covers(char32_t character) const {
  return characters_ && FcCharSetHasChar(static_cast<const FcCharSet*>(characters_), static_cast<FcChar32>(character));
}

}  // namespace pubserver
