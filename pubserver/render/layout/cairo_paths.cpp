/*
 * Gives layout and paint one shared surface to build paths on, and copies a context's path out of
 * cairo's memory into plain segments.
 */
#include "cairo_paths.h"

namespace pubserver {

cairo_surface_t* measuring_surface() {
  // Made on the first call and kept for the process: callers must not destroy it.
  static cairo_surface_t* const surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  return surface;
}

Path copied_path(cairo_t* cr) {
  Path out;
  cairo_path_t* path = cairo_copy_path(cr);
  if (path->status == CAIRO_STATUS_SUCCESS) {
    // A header's length counts itself and its points, 2 for a move and 4 for a curve, so each step
    // lands on the next header and the points start at data[1].
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t* data = &path->data[i];
      PathSegment segment;
      switch (data->header.type) {
        case CAIRO_PATH_MOVE_TO:
          segment.kind = PathSegment::Kind::move_to;
          segment.points = {data[1].point.x, data[1].point.y, 0, 0, 0, 0};
          break;
        case CAIRO_PATH_LINE_TO:
          segment.kind = PathSegment::Kind::line_to;
          segment.points = {data[1].point.x, data[1].point.y, 0, 0, 0, 0};
          break;
        case CAIRO_PATH_CURVE_TO:
          segment.kind = PathSegment::Kind::curve_to;
          segment.points = {data[1].point.x, data[1].point.y, data[2].point.x,
                            data[2].point.y, data[3].point.x, data[3].point.y};
          break;
        case CAIRO_PATH_CLOSE_PATH: segment.kind = PathSegment::Kind::close; break;
      }
      out.push_back(segment);
    }
  }
  // Released after a failed copy too, which then returns an empty path.
  cairo_path_destroy(path);
  return out;
}

}  // namespace pubserver
