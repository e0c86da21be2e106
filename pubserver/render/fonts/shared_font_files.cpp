#include "shared_font_files.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pubserver {

namespace {

thread_local PangoFontMap* shaping_map = nullptr;

// How Pango's fonts finish their construction, which ours does first.
void (*pango_constructed)(GObject*) = nullptr;

struct LibraryRelease {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceRelease {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct BlobRelease {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};

// A FreeType face over the bytes of a HarfBuzz blob, which it keeps.
struct ReadFace {
  std::unique_ptr<hb_blob_t, BlobRelease> bytes;
  std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceRelease> face;  // after `bytes`: released first
};

// One face per file and face index for the whole process, whichever thread's font asks first.
class ReadFaces {
 public:
  // The face of `file` read from `shaping`'s bytes; null when FreeType cannot read them.
  FT_Face face_for(const std::string& file, int index, hb_face_t* shaping) {
    std::lock_guard<std::mutex> guard(lock_);  // FreeType makes faces of one library one at a time
    auto known = faces_.find({file, index});
    if (known != faces_.end()) return known->second.face.get();
    ReadFace read;
    FT_Library library = this->library();
    read.bytes.reset(hb_face_reference_blob(shaping));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(read.bytes.get(), &length);
    FT_Face face = nullptr;
    if (library && data && length > 0 &&
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data), static_cast<FT_Long>(length), index, &face) == 0) {
      read.face.reset(face);
    }
    // Remembered when it failed too: the file is not tried again for each size of it.
    return faces_.emplace(std::make_pair(file, index), std::move(read)).first->second.face.get();
  }

 private:
  FT_Library library() {
    if (!library_) {
      FT_Library made = nullptr;
      if (FT_Init_FreeType(&made) == 0) library_.reset(made);
    }
    return library_.get();
  }

  std::mutex lock_;
  std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryRelease> library_;  // before the faces: released last
  std::map<std::pair<std::string, int>, ReadFace> faces_;
};

ReadFaces& read_faces() {
  // Never destroyed: cairo's caches hold on to the faces it was given until the process ends,
  // and may release them after static objects are gone.
  static ReadFaces* const faces = new ReadFaces;
  return *faces;
}

// A document's embedded fonts are files under /proc/self/fd, whose numbers a later document's
// fonts take again: only a file whose name stays its own is read once for the process.
bool named_for_good(std::string_view file) { return file.substr(0, 6) != "/proc/" && file.substr(0, 8) != "/dev/fd/"; }

void construct_reading_shaped_file(GObject* object) {
  if (pango_constructed) pango_constructed(object);
  // Fonts of fontconfig and cairo only: the pattern is what cairo makes its face from.
  if (!shaping_map || !PANGO_IS_FC_FONT_MAP(shaping_map) || !PANGO_IS_CAIRO_FONT(object) || !PANGO_IS_FC_FONT(object)) {
    return;
  }
  PangoFcFont* font = PANGO_FC_FONT(object);
  FcPattern* pattern = font->font_pattern;
  FT_Face given = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  if (!pattern || FcPatternGetFTFace(pattern, FC_FT_FACE, 0, &given) == FcResultMatch ||
      FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) {
    return;
  }
  const std::string path(reinterpret_cast<const char*>(file));
  if (!named_for_good(path)) return;
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  // The face Pango shapes this file with (made now rather than at the first shaping).
  hb_face_t* shaping = pango_fc_font_map_get_hb_face(PANGO_FC_FONT_MAP(shaping_map), font);
  if (!shaping) return;
  FT_Face face = read_faces().face_for(path, index, shaping);
  if (!face) return;
  FcPattern* reading = FcPatternDuplicate(pattern);
  if (!reading) return;
  if (!FcPatternAddFTFace(reading, FC_FT_FACE, face)) {
    FcPatternDestroy(reading);
    return;
  }
  // The font holds one reference to its pattern (given back when it is finalized).
  font->font_pattern = reading;
  FcPatternDestroy(pattern);
}

void take_over_font_construction() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Pango's fonts for cairo are a class of their own, made with the first such font, which
    // starts as a copy of its parent's: set on the parent, the method reaches it. Kept referenced,
    // so that the class is never remade without it.
    auto* parent = static_cast<GObjectClass*>(g_type_class_ref(PANGO_TYPE_FC_FONT));
    pango_constructed = parent->constructed;
    parent->constructed = construct_reading_shaped_file;
    // Made already (a font was made before): its own copy too.
    if (const GType made = g_type_from_name("PangoCairoFcFont")) {
      if (auto* copy = static_cast<GObjectClass*>(g_type_class_peek(made)); copy && copy->constructed == pango_constructed) {
        copy->constructed = construct_reading_shaped_file;
      }
    }
  });
}

}  // namespace

void share_font_files_with(PangoFontMap* map) {
  if (map) take_over_font_construction();
  shaping_map = map;
}

}  // namespace pubserver
