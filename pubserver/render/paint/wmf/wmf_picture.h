#pragma once
// Windows Metafile clip art, drawn by libwmf into a bitmap of a chosen size.

#include <cstddef>
#include <optional>

#include "render/paint/surface.h"

namespace pubserver {

// Starts the process every later drawing of libwmf is forked from (metafile_helper.h), with
// `confine` run in it before it draws; call it while the process runs no other thread. False
// when it cannot: each drawing is then forked from the calling process at the time.
bool start_metafile_drawing_helper(bool (*confine)());

// Nothing when libwmf cannot read the metafile. libwmf is kept from reporting on
// stdout/stderr: the server's standard streams are not ours to write on.
SurfacePtr decode_wmf(const unsigned char* data, std::size_t size, int max_width, int max_height);

// The part of libwmf's device space that decode_wmf stretches over a bitmap of `width` x
// `height`: a drawing played in that space and stretched the same way sits where the
// bitmap's would. Nothing when libwmf cannot read the metafile.
struct WmfDeviceBounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};
std::optional<WmfDeviceBounds> wmf_device_bounds(const unsigned char* data, std::size_t size, int width, int height);

}  // namespace pubserver
