#include "picture_cache.h"

#include <glib.h>

#include "picture.h"

namespace pubserver {

namespace {

thread_local DocumentPictures* current = nullptr;

int width_of(cairo_surface_t* image) { return cairo_image_surface_get_width(image); }
int height_of(cairo_surface_t* image) { return cairo_image_surface_get_height(image); }

// A little larger than asked: frames of one picture that differ by a pixel or two share it.
int with_slack(int limit) { return limit + limit / 32 + 1; }

const cairo_user_data_key_t pixels_key{};

// A surface of its own over the kept image's pixels, which it keeps alive. cairo's PDF surface
// (1.16) takes two drawings of one surface object on a page for one image and names it twice
// among the page's resources, a damaged PDF: each drawing gets a surface of its own, the
// pixels stay one.
SurfacePtr new_view(cairo_surface_t* image) {
  cairo_surface_flush(image);
  SurfacePtr view(cairo_image_surface_create_for_data(cairo_image_surface_get_data(image),
                                                      cairo_image_surface_get_format(image), width_of(image),
                                                      height_of(image), cairo_image_surface_get_stride(image)));
  if (cairo_surface_status(view.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_reference(image);
  const auto release = [](void* pixels) { cairo_surface_destroy(static_cast<cairo_surface_t*>(pixels)); };
  if (cairo_surface_set_user_data(view.get(), &pixels_key, image, release) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  return view;
}

}  // namespace

DocumentPictures::DocumentPictures() : active_(current == nullptr) {
  if (active_) current = this;
}

DocumentPictures::~DocumentPictures() {
  if (active_) current = nullptr;
}

SurfacePtr DocumentPictures::find(const std::string& digest, int max_width, int max_height) {
  for (Kept& kept : kept_) {
    if (kept.digest != digest) continue;
    cairo_surface_t* image = kept.image.get();
    const int width = width_of(image);
    const int height = height_of(image);
    if (width > with_slack(max_width) || height > with_slack(max_height)) continue;
    // Decoded for a limit it reached, it has the pixels of this one where it reaches this one
    // too, give or take a pixel (the picture's proportions are the same); decoded whole, it
    // has all there are.
    const bool large_enough = kept.whole || width + 1 >= max_width || height + 1 >= max_height;
    if (large_enough) return hand_out(kept);
  }
  return nullptr;
}

SurfacePtr DocumentPictures::hand_out(Kept& kept) {
  SurfacePtr view = new_view(kept.image.get());
  if (!view) return nullptr;
  // The page's drawing holds the view until the page is written; were the view finished first,
  // cairo would copy the pixels it shows for the page. Kept, it is let go with the document.
  kept.views.emplace_back(cairo_surface_reference(view.get()));
  return view;
}

SurfacePtr DocumentPictures::keep(const std::string& digest, int max_width, int max_height, SurfacePtr image) {
  // Most pictures are drawn once: a picture's pixels are kept from its second drawing on, so
  // that those cost nothing.
  if (active_ && seen_.insert(digest).second) return image;
  const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(image.get())) *
                            static_cast<std::size_t>(height_of(image.get()));
  if (!active_ || bytes > most_bytes_of_one || bytes > most_bytes - bytes_) return image;
  const bool whole = width_of(image.get()) < max_width && height_of(image.get()) < max_height;
  cairo_surface_t* pixels = image.get();
  kept_.push_back({digest, std::move(image), whole, {}});
  SurfacePtr view = hand_out(kept_.back());
  if (view) {
    bytes_ += bytes;
    return view;
  }
  // No view could be made: the image goes to its drawing alone, as it would without a document.
  SurfacePtr own(cairo_surface_reference(pixels));
  kept_.pop_back();
  return own;
}

SurfacePtr decode_picture_shared(const unsigned char* data, std::size_t size, int max_width, int max_height) {
  // A metafile is drawn to fill its limit, so that one frame's pixels serve no other shape.
  if (!current || !data || size == 0 || sniff_picture_format(data, size) == PictureFormat::wmf) {
    return decode_picture(data, size, max_width, max_height);
  }
  gchar* checksum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, data, size);
  if (!checksum) return decode_picture(data, size, max_width, max_height);
  const std::string digest = checksum;
  g_free(checksum);
  if (SurfacePtr found = current->find(digest, max_width, max_height)) return found;
  SurfacePtr image = decode_picture(data, size, max_width, max_height);
  if (!image) return nullptr;
  return current->keep(digest, max_width, max_height, std::move(image));
}

}  // namespace pubserver
