#pragma once
// Pictures a document draws again and again (a logo on every page, a bullet picture in every
// list) decoded once more at most: while a document's pictures are kept, a picture decoded for
// its second frame is handed again to every other frame it fits, by its bytes.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "surface.h"

namespace pubserver {

// The pictures of the document this thread draws, from its making to its end, which releases
// them. One at a time a thread: a second one made while one lives keeps nothing.
class DocumentPictures {
 public:
  // What it keeps at most, in all and of one picture: the pictures drawn again and again are
  // logos and bullets; a photograph is seldom drawn twice, and keeping every one to the
  // document's end would hold a brochure's pages' photographs at once.
  static constexpr std::size_t most_bytes = 4 << 20;
  static constexpr std::size_t most_bytes_of_one = 1 << 20;

  DocumentPictures();
  ~DocumentPictures();
  DocumentPictures(const DocumentPictures&) = delete;
  DocumentPictures& operator=(const DocumentPictures&) = delete;

  // A surface of its own over the pixels decoded before from these bytes that serve a limit
  // of `max_width` x `max_height`: as many as decoding would make for that limit, or a pixel
  // fewer, or a few more. Nothing when none does.
  SurfacePtr find(const std::string& digest, int max_width, int max_height);
  // Keeps `image`, decoded from these bytes for that limit, and gives a surface of its own
  // over its pixels; for the first picture of these bytes, past the bound, or where this is
  // not the thread's live one, gives the image back.
  SurfacePtr keep(const std::string& digest, int max_width, int max_height, SurfacePtr image);

 private:
  struct Kept {
    std::string digest;
    SurfacePtr image;
    bool whole;                     // decoded at its own size: it serves any larger limit
    std::vector<SurfacePtr> views;  // each drawing's, until the document ends
  };
  SurfacePtr hand_out(Kept& kept);
  std::vector<Kept> kept_;
  std::set<std::string> seen_;  // the pictures drawn so far
  std::size_t bytes_ = 0;
  bool active_ = false;
};

// decode_picture's pixels, shared with every other drawing of the same bitmap in the document
// this thread draws (where a DocumentPictures lives): never to be changed, since other frames
// and pages draw them too. Without a DocumentPictures, and for a metafile, decoded anew.
SurfacePtr decode_picture_shared(const unsigned char* data, std::size_t size, int max_width, int max_height);

}  // namespace pubserver
