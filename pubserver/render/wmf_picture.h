#pragma once
// Windows Metafile clip art, drawn by libwmf into a bitmap of a chosen size.

#include <cstddef>

#include "picture.h"

namespace pubserver {

// Nothing when libwmf cannot read the metafile. libwmf is kept from reporting on
// stdout/stderr: the server's standard streams are not ours to write on.
SurfacePtr decode_wmf(const unsigned char* data, std::size_t size, int max_width, int max_height);

}  // namespace pubserver
