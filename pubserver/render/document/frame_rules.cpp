/*
 * Judges frames against a limit of ten times the page's longer side, and moves a WordArt frame
 * from centre-based to page coordinates.
 */
#include "frame_rules.h"

#include <algorithm>
#include <cmath>

namespace pubserver {

bool frame_is_absurd(const Box& frame, const Box& page) {
  const double limit = max_frame_to_page * std::max(page.width, page.height);
  // Negated, so that a NaN width or height counts as absurd too.
  return !(frame.width <= limit && frame.height <= limit) || !std::isfinite(frame.x) || !std::isfinite(frame.y) ||
         frame.x > page.right() + limit || frame.y > page.bottom() + limit || frame.right() < page.x - limit ||
         frame.bottom() < page.y - limit;
}

Box wordart_frame(const WordArt& art, const Box& page) {
  return Box{page.width / 2 + art.frame.x, page.height / 2 + art.frame.y, art.frame.width, art.frame.height};
}

}  // namespace pubserver
